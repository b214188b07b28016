# mirevo_embed_version(TARGET ORIGINAL_FILENAME)
# Gives the executable TARGET the program's version block: the VERSIONINFO resource on Windows, a named
# section elsewhere. The five entries that the program never reads are ours to choose.
function(mirevo_embed_version target original_filename)
    set(file_version "${PROJECT_VERSION}")
    set(strings
        "CompanyName=${MIREVO_COMPANY}"
        "FileDescription=${MIREVO_PRODUCT}"
        "FileVersion=${file_version}"
        "InternalName=${MIREVO_PRODUCT}"
        "LegalCopyright=Copyright (c) 2026 ${MIREVO_COMPANY}"
        "LegalTrademarks=${MIREVO_PRODUCT} is a trademark of ${MIREVO_COMPANY}"
        "OriginalFilename=${original_filename}"
        "ProductName=${MIREVO_PRODUCT}"
        "ProductVersion=${file_version}"
        "Comments=Thumbnail gallery pages from image files"
        "ProgramID=example.zelmora.Mirevo"
    )
    if(WIN32)
        string(REPLACE "." "," file_version_commas "${file_version}")
        set(rc_strings "")
        foreach(entry IN LISTS strings)
            string(FIND "${entry}" "=" eq)
            string(SUBSTRING "${entry}" 0 ${eq} name)
            math(EXPR value_start "${eq} + 1")
            string(SUBSTRING "${entry}" ${value_start} -1 value)
            string(APPEND rc_strings "            VALUE \"${name}\", \"${value}\\0\"\n")
        endforeach()
        set(rc "${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc")
        file(WRITE "${rc}" "LANGUAGE 9, 1
1 VERSIONINFO
FILEVERSION ${file_version_commas}
PRODUCTVERSION ${file_version_commas}
FILEFLAGSMASK 0x3F
FILEFLAGS 0
FILEOS 4
FILETYPE 1
BEGIN
    BLOCK \"StringFileInfo\"
    BEGIN
        BLOCK \"040904E4\"
        BEGIN
${rc_strings}        END
    END
    BLOCK \"VarFileInfo\"
    BEGIN
        VALUE \"Translation\", 0x0409, 0x04E4
    END
END
")
        target_sources(${target} PRIVATE "${rc}")
    else()
        set(source "${CMAKE_CURRENT_BINARY_DIR}/${target}_version_block.cpp")
        add_custom_command(
            OUTPUT "${source}"
            COMMAND make_version_block "${source}" ${file_version} ${file_version} 0409 04E4 ${strings}
            DEPENDS make_version_block
            COMMENT "Writing the version block of ${target}"
            VERBATIM
        )
        target_sources(${target} PRIVATE "${source}")
    endif()
endfunction()
