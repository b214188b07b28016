; Windows installer of Mirevo, built by scripts/windows-installer, which passes:
;   SOURCE_DIR  the ready-to-run program folder, taken whole
;   FILE_LIST   an include with a Delete line for each of its files and an RMDir line for each of its folders
;   VERSION     shown in Add/Remove Programs; VI_VERSION is the same padded to four numbers
;   OUTFILE     the setup program to write
; Silent use: /S installs for the current user, /S /AllUsers into Program Files; the uninstaller takes /S.

!ifndef SOURCE_DIR | FILE_LIST | VERSION | VI_VERSION | OUTFILE
  !error "run through scripts/windows-installer"
!endif

Unicode true
; 64-bit like the program; x86-unicode makes a setup program that can tell a 32-bit Windows why it stops.
!ifndef TARGET
  !define TARGET amd64-unicode
!endif
Target ${TARGET}
SetCompressor /SOLID lzma
ManifestDPIAware true

!define APP_NAME "Mirevo"
!define APP_PUBLISHER "ZELMORA"
!define APP_EXE "mirevo.exe"
!define UNINSTALLER "uninstall.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP_NAME}"

Name "${APP_NAME}"
OutFile "${OUTFILE}"
BrandingText "${APP_NAME} ${VERSION}"

VIProductVersion "${VI_VERSION}"
VIFileVersion "${VI_VERSION}"
VIAddVersionKey /LANG=1033 "ProductName" "${APP_NAME}"
VIAddVersionKey /LANG=1033 "CompanyName" "${APP_PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${APP_NAME} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${APP_PUBLISHER}"

; An administrator is offered both kinds of install; anyone else gets the per-user one without a prompt.
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_DEFAULT_CURRENTUSER
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "${APP_NAME}"
!define MULTIUSER_INSTALLMODE_FUNCTION OnInstallMode
!define MULTIUSER_INIT_FUNCTIONQUIT QuitRefused
!define MULTIUSER_INIT_UNFUNCTIONQUIT un.QuitRefused
!include MultiUser.nsh
!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include x64.nsh

Var CommandLineDir

!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${SOURCE_DIR}/license.txt"
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

Function QuitRefused
  SetErrorLevel 740
  Quit
FunctionEnd

Function un.QuitRefused
  SetErrorLevel 740
  Quit
FunctionEnd

; MultiUser.nsh resets $INSTDIR on every change of mode: /D must win, then the folder of an earlier install of
; the same kind, so that an update lands on top of it.
Function OnInstallMode
  ${If} $CommandLineDir != ""
    StrCpy $INSTDIR $CommandLineDir
  ${Else}
    ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 != ""
      StrCpy $INSTDIR $0
    ${EndIf}
  ${EndIf}
FunctionEnd

; Whether /AllUsers or /CurrentUser was given, in $0 (1 or 0).
!macro ModeOnCommandLine
  ${GetParameters} $1
  StrCpy $0 0
  ClearErrors
  ${GetOptions} $1 "/AllUsers" $2
  ${IfNot} ${Errors}
    StrCpy $0 1
  ${EndIf}
  ClearErrors
  ${GetOptions} $1 "/CurrentUser" $2
  ${IfNot} ${Errors}
    StrCpy $0 1
  ${EndIf}
!macroend

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_OK|MB_ICONSTOP "${APP_NAME} needs a 64-bit Windows." /SD IDOK
    SetErrorLevel 1
    Quit
  ${EndIf}
  SetRegView 64
  ; Set by /D only, as there is no InstallDir.
  StrCpy $CommandLineDir $INSTDIR
  !insertmacro MULTIUSER_INIT
  ; The page starts on the kind of install already there, unless the command line chose.
  ${IfNot} ${Silent}
  ${AndIf} $MultiUser.InstallMode == "CurrentUser"
    !insertmacro ModeOnCommandLine
    ReadRegStr $1 HKCU "${UNINSTALL_KEY}" "InstallLocation"
    ReadRegStr $2 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 == 0
    ${AndIf} $1 == ""
    ${AndIf} $2 != ""
      Call MultiUser.InstallMode.AllUsers
    ${EndIf}
  ${EndIf}
FunctionEnd

Section "-Install"
  ; An earlier install of the same kind goes first, with its own list of files, so that none of them is left
  ; over, wherever it was: there is one entry in Add/Remove Programs to point at it.
  ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
  ${AndIf} ${FileExists} "$0\${UNINSTALLER}"
    DetailPrint "Removing the earlier version from $0"
    ExecWait '"$0\${UNINSTALLER}" /S /$MultiUser.InstallMode _?=$0' $1
    ${If} $1 != 0
      ; Installing over what is left would leave two lists of files and one entry for them.
      MessageBox MB_OK|MB_ICONSTOP "The earlier version in $0 could not be removed." /SD IDOK
      Abort
    ${EndIf}
    Delete "$0\${UNINSTALLER}"
    RMDir "$0"
  ${EndIf}

  SetOutPath "$INSTDIR"
  File /r "${SOURCE_DIR}/*"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  ; The shortcut starts the program in its own folder.
  SetOutPath "$INSTDIR"
  CreateShortCut "$SMPROGRAMS\${APP_NAME}.lnk" "$INSTDIR\${APP_EXE}" "" "$INSTDIR\${APP_EXE}" 0

  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${APP_NAME}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${APP_PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${APP_EXE},0"
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Function un.onInit
  SetRegView 64
  !insertmacro MULTIUSER_UNINIT
  ; The install this uninstaller belongs to is the one whose folder it sits in, whatever the command line says.
  ReadRegStr $1 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ReadRegStr $2 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $1 == $INSTDIR
    Call un.MultiUser.InstallMode.AllUsers
    ${If} $MultiUser.InstallMode != "AllUsers"
      MessageBox MB_OK|MB_ICONSTOP "Removing $(^Name) for all users needs an administrator." /SD IDOK
      Call un.QuitRefused
    ${EndIf}
  ${ElseIf} $2 == $INSTDIR
    Call un.MultiUser.InstallMode.CurrentUser
  ${EndIf}
FunctionEnd

; Only what the installer wrote goes: the values the program keeps for its user in the registry stay.
Section "Uninstall"
  !include "${FILE_LIST}"
  Delete "$INSTDIR\${UNINSTALLER}"
  RMDir "$INSTDIR"
  ; The entry and the shortcut are another install's when the entry names another folder.
  ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == $INSTDIR
    Delete "$SMPROGRAMS\${APP_NAME}.lnk"
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  ${EndIf}
SectionEnd
