#!/usr/bin/env python3
"""Walks the program's accessibility tree from outside, as a screen reader does, in each of its windows:
every object that shows and takes the focus has a name and a role, and Tab goes round every window and Shift+Tab
back, through named stops only.

    accessibility_walk.py PROGRAM

Runs on an X server with a window manager and a D-Bus session of its own (on_xvfb, with_window_manager,
dbus-run-session); the windows are opened and walked with the X server's keyboard."""

import os
import subprocess
import sys
import tempfile
import time

import pyatspi
from gi.repository import GLib

BAD_ROLES = {pyatspi.ROLE_UNKNOWN, pyatspi.ROLE_FILLER, pyatspi.ROLE_INVALID}


def wait_for(what, condition, timeout=30.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        found = condition()
        if found:
            return found
        time.sleep(0.1)
    sys.exit(f'accessibility_walk: no {what} within {timeout:.0f} s')


def application(pid):
    for app in pyatspi.Registry.getDesktop(0):
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except Exception:
            pass
    return None


def nodes(node):
    """`node` and what shows under it: the cells of a hidden table keep the states they had."""
    yield node
    for child in node:
        if child is not None and child.getState().contains(pyatspi.STATE_SHOWING):
            yield from nodes(child)


def walk(window, problems):
    """Every showing, focusable object of `window` with an empty name or no real role goes to `problems`."""
    checked = 0
    for node in nodes(window):
        states = node.getState()
        if not (states.contains(pyatspi.STATE_SHOWING) and states.contains(pyatspi.STATE_FOCUSABLE)):
            continue
        checked += 1
        if not node.name.strip() or node.getRole() in BAD_ROLES:
            problems.append(f'{window.name}: unnamed or without a role: {node.getRoleName()} "{node.name}"')
    return checked


def focused(window):
    return next((n for n in nodes(window) if n.getState().contains(pyatspi.STATE_FOCUSED)), None)


def stop_of(node):
    return (node.getRoleName(), node.name, node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)[:2])


def press(window, key, after):
    """Presses `key` and waits for the focus of `window` to leave the stop `after`; returns where it went."""
    subprocess.run(['xdotool', 'key', key], check=True)
    return wait_for(f'focus to move on {key} in {window.name}', lambda: (
        lambda node: node if node is not None and stop_of(node) != after else None)(focused(window)), 10)


def tab_walk(window, problems):
    """Tab from the focused control round the window until it comes back, then Shift+Tab the same way back:
    every stop named, the way back the way there reversed. Returns the number of stops."""
    start = stop_of(wait_for(f'a focused control in {window.name}', lambda: focused(window)))
    there = [start]
    while len(there) < 80:
        stop = stop_of(press(window, 'Tab', there[-1]))
        if stop == start:
            break
        there.append(stop)
    else:
        problems.append(f'{window.name}: Tab never comes back to where it started')
        return len(there)
    back = [start]
    for _ in range(len(there) - 1):
        back.append(stop_of(press(window, 'shift+Tab', back[-1])))
    if back[1:] != list(reversed(there[1:])):
        problems.append(f'{window.name}: Shift+Tab goes {back} against Tab {there}')
    for role, name, _ in there:
        if not name.strip():
            problems.append(f'{window.name}: the Tab stop {role} has no name')
    return len(there)


def tab_to(window, name):
    """Tabs on until the control called `name` has the focus."""
    node = wait_for(f'a focused control in {window.name}', lambda: focused(window))
    for _ in range(80):
        if node.name == name:
            return node
        node = press(window, 'Tab', stop_of(node))
    sys.exit(f'accessibility_walk: Tab never reaches {name} in {window.name}')


def find(window, role, name):
    for node in nodes(window):
        if node.getRole() == role and node.name == name and node.getState().contains(pyatspi.STATE_SHOWING):
            return node
    return None


def table_rows(window):
    table = next((n for n in nodes(window) if n.getRole() == pyatspi.ROLE_TABLE), None)
    if table is None:
        return []
    cells = table.queryTable()
    return [cells.getAccessibleAt(r, 0).name for r in range(cells.nRows)]


def exif_jpeg(path, taken):
    """A small JPEG whose EXIF says when it was taken ("YYYY:MM:DD HH:MM:SS")."""
    import struct
    from PIL import Image
    value = taken.encode() + b'\0'
    # Little-endian TIFF: IFD0 with the EXIF pointer, the EXIF IFD with DateTimeOriginal, then the text.
    exif_at = 8 + 2 + 12 + 4
    text_at = exif_at + 2 + 12 + 4
    block = (b'II*\0' + struct.pack('<I', 8) + struct.pack('<H', 1) + struct.pack('<HHII', 0x8769, 4, 1, exif_at)
             + struct.pack('<I', 0) + struct.pack('<H', 1) + struct.pack('<HHII', 0x9003, 2, len(value), text_at)
             + struct.pack('<I', 0) + value)
    Image.new('RGB', (32, 24), (90, 120, 200)).save(path, exif=b'Exif\0\0' + block)


def list_commands(app, main_window, problems):
    """Add Folder through the real dialog, Sort by Date Taken, Clear and Ctrl+Z, then the grid of pictures, all
    with the keyboard; the list read back through the accessibility tree after each. Returns the number of
    focusable objects checked in the grid."""
    folder = tempfile.mkdtemp(prefix='mirevo-trip-')
    photos = {
        'DSC_0412.JPG': '2024:06:12 09:30:00',
        'DSC_0413.JPG': '2024:06:12 14:00:00',
        'P1030878.JPG': '2024:06:12 07:00:00',
    }
    for name, taken in photos.items():
        exif_jpeg(os.path.join(folder, name), taken)
    exif_jpeg(os.path.join(folder, 'IMG_20240612_101502.jpg'), '')
    plain = os.path.join(folder, 'AAA.jpg')
    exif_jpeg(plain, '')
    noon = time.mktime((2024, 6, 12, 12, 0, 0, 0, 0, -1))
    os.utime(plain, (noon, noon))
    by_date = ['P1030878.JPG', 'DSC_0412.JPG', 'IMG_20240612_101502.jpg', 'AAA.jpg', 'DSC_0413.JPG']

    subprocess.run(['xdotool', 'key', 'alt+i', 'd'], check=True)
    dialog = wait_for('the folder dialog', lambda: next((w for w in windows(app) if w != main_window), None))
    wait_for('the folder dialog to take the focus', lambda: focused(dialog))
    # Typed with a separator at the end, the path has nothing left to complete (the folder holds no folders): no
    # list of completions takes the Return, which is the dialog's once the whole path is in.
    subprocess.run(['xdotool', 'type', '--delay', '20', folder + '/'], check=True)
    wait_for('the path typed', lambda: (lambda field: field is not None and
             field.queryText().getText(0, -1) == folder + '/')(focused(dialog)))
    subprocess.run(['xdotool', 'key', 'Return'], check=True)
    wait_for('the folder dialog to close', lambda: len(windows(app)) == 1)
    wait_for('five rows', lambda: len(table_rows(main_window)) == 5)
    subprocess.run(['xdotool', 'key', 'alt+d', 't'], check=True)
    expected = [os.path.join(folder, n) for n in by_date]
    sorted_rows = wait_for('the rows sorted by date taken', lambda: (
        lambda rows: rows if rows == expected else None)(table_rows(main_window)), 10)
    subprocess.run(['xdotool', 'key', 'alt+i', 'c'], check=True)
    wait_for('an empty list', lambda: table_rows(main_window) == [] or None)
    subprocess.run(['xdotool', 'key', 'ctrl+z'], check=True)
    back = wait_for('the rows back', lambda: (lambda rows: rows or None)(table_rows(main_window)), 10)
    if back != sorted_rows:
        problems.append(f'after Clear and Ctrl+Z the list reads {back}, not {sorted_rows}')

    # The same rows as pictures: a list whose items are read by file name, with the pixel size.
    subprocess.run(['xdotool', 'key', 'ctrl+2'], check=True)
    grid = wait_for('the grid of pictures', lambda: find(main_window, pyatspi.ROLE_LIST, 'Images'))
    items = [(item.name, item.description) for item in grid]
    if items != [(name, '32 × 24 pixels') for name in by_date]:
        problems.append(f'the grid reads {items}')
    for item in grid:
        states = item.getState()
        if item.getRole() != pyatspi.ROLE_LIST_ITEM or not states.contains(pyatspi.STATE_SELECTABLE):
            problems.append(f'the grid item "{item.name}" is a {item.getRoleName()} and not selectable')
    tab_to(main_window, 'Images')
    # What a screen reader hears while the keyboard moves in the grid: the pictures, never the hidden list.
    heard = []
    listener = lambda event: heard.append((event.type, event.source.getRoleName(), event.source.name))
    pyatspi.Registry.registerEventListener(listener, 'object:state-changed:focused', 'focus:')
    subprocess.run(['xdotool', 'key', 'End'], check=True)
    current = wait_for('the keyboard on the last picture', lambda: next(
        (item for item in grid if item.getState().contains(pyatspi.STATE_FOCUSED) and item.name == by_date[-1]),
        None), 10)
    if not current.getState().contains(pyatspi.STATE_SELECTED):
        problems.append('End in the grid does not select the last picture')
    subprocess.run(['xdotool', 'key', 'Home'], check=True)
    context = GLib.MainContext.default()
    wait_for('the screen reader to hear the first picture', lambda: (
        context.iteration(False), any(name == by_date[0] for _, _, name in heard))[1], 10)
    pyatspi.Registry.deregisterEventListener(listener, 'object:state-changed:focused', 'focus:')
    if any(role != 'list item' for _, role, _ in heard):
        problems.append(f'moving in the grid is heard as {heard}')

    # Reverse Order, the last item of the Edit menu: the places the reader has met show other images now, and it
    # hears so.
    renamed = []
    renaming = lambda event: renamed.append(event.source.name)
    pyatspi.Registry.registerEventListener(renaming, 'object:property-change:accessible-name')
    subprocess.run(['xdotool', 'key', 'alt+d'], check=True)
    wait_for('the Edit menu', lambda: find(main_window, pyatspi.ROLE_MENU_ITEM, 'Reverse Order'))
    subprocess.run(['xdotool', 'key', 'Up', 'Return'], check=True)
    wait_for('the reader to hear the first place renamed', lambda: (
        context.iteration(False), by_date[-1] in renamed)[1], 10)
    pyatspi.Registry.deregisterEventListener(renaming, 'object:property-change:accessible-name')
    if [item.name for item in grid] != list(reversed(by_date)):
        problems.append(f'after Reverse Order the grid reads {[item.name for item in grid]}')
    return walk(main_window, problems)


def windows(app):
    return [w for w in app if w is not None and w.getState().contains(pyatspi.STATE_SHOWING)]


def main():
    program = sys.argv[1]
    home = tempfile.mkdtemp(prefix='mirevo-a11y-')
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON='1', QT_QPA_PLATFORM='xcb', HOME=home,
               XDG_CONFIG_HOME=os.path.join(home, 'config'), XDG_CACHE_HOME=os.path.join(home, 'cache'))
    # The accessibility bus and its registry first, so that they are up before the program looks for them.
    pyatspi.Registry.getDesktop(0).childCount
    process = subprocess.Popen([program], env=env)
    problems = []
    try:
        app = wait_for('application on the accessibility bus', lambda: application(process.pid))
        main_window = wait_for('main window', lambda: next(iter(windows(app)), None))
        checked = walk(main_window, problems)
        stops = tab_walk(main_window, problems)

        # From here on with the keyboard only. The settings panel, shown by its button.
        tab_to(main_window, 'Settings')
        subprocess.run(['xdotool', 'key', 'space'], check=True)
        wait_for('settings panel', lambda: find(main_window, pyatspi.ROLE_CHECK_BOX, 'Make thumbnails'))
        checked += walk(main_window, problems)
        stops += tab_walk(main_window, problems)

        # The other windows, each opened from its button and closed with Escape; the focus goes back to the button.
        for opener in ('About', 'Feedback'):
            tab_to(main_window, opener)
            subprocess.run(['xdotool', 'key', 'space'], check=True)
            dialog = wait_for(f'{opener} window', lambda: next((w for w in windows(app) if w != main_window), None))
            wait_for(f'{opener} window to take the focus', lambda: focused(dialog))
            checked += walk(dialog, problems)
            stops += tab_walk(dialog, problems)
            subprocess.run(['xdotool', 'key', 'Escape'], check=True)
            wait_for(f'{opener} window to close', lambda: len(windows(app)) == 1)
            back = wait_for('the focus back in the main window', lambda: focused(main_window))
            if back.name != opener:
                problems.append(f'after the {opener} window the focus is on {back.getRoleName()} "{back.name}"')

        # Last: a table with a current cell keeps a focused state in the tree after the focus left it.
        checked += list_commands(app, main_window, problems)
    finally:
        process.terminate()
        process.wait(10)
    for problem in problems:
        print(problem)
    print(f'accessibility_walk: {checked} focusable objects checked, {stops} Tab stops walked, '
          f'{len(problems)} problems')
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
