#!/usr/bin/env python3
"""Walks the program's accessibility tree from outside, as a screen reader does, in each of its windows:
every object that shows and takes the focus has a name and a role.

    accessibility_walk.py PROGRAM

Runs on an X server and a D-Bus session of its own (on_xvfb, dbus-run-session); windows are opened with the
X server's pointer, on the buttons as the tree places them."""

import os
import subprocess
import sys
import tempfile
import time

import pyatspi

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
    yield node
    for child in node:
        if child is not None:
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
            problems.append(f'{window.name}: {node.getRoleName()} "{node.name}"')
    return checked


def find(window, role, name):
    for node in nodes(window):
        if node.getRole() == role and node.name == name and node.getState().contains(pyatspi.STATE_SHOWING):
            return node
    return None


def click(node):
    x, y, w, h = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    subprocess.run(['xdotool', 'mousemove', str(x + w // 2), str(y + h // 2), 'click', '1'], check=True)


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

        # The settings panel, shown by its button.
        click(wait_for('Settings button', lambda: find(main_window, pyatspi.ROLE_PUSH_BUTTON, 'Settings')))
        wait_for('settings panel', lambda: find(main_window, pyatspi.ROLE_TEXT, 'Header Text:')
                 or find(main_window, pyatspi.ROLE_CHECK_BOX, 'Make thumbnails'))
        checked += walk(main_window, problems)

        # The other windows, each opened from its button and closed with Escape.
        for opener in ('About', 'Feedback'):
            click(find(main_window, pyatspi.ROLE_PUSH_BUTTON, opener))
            dialog = wait_for(f'{opener} window', lambda: next((w for w in windows(app) if w != main_window), None))
            wait_for(f'{opener} window to take the focus', lambda: any(
                n.getState().contains(pyatspi.STATE_FOCUSED) for n in nodes(dialog)))
            checked += walk(dialog, problems)
            subprocess.run(['xdotool', 'key', 'Escape'], check=True)
            wait_for(f'{opener} window to close', lambda: len(windows(app)) == 1)
    finally:
        process.terminate()
        process.wait(10)
    for problem in problems:
        print(f'unnamed or without a role: {problem}')
    print(f'accessibility_walk: {checked} focusable objects checked, {len(problems)} without a name or role')
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
