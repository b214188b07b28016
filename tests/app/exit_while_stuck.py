#!/usr/bin/env python3
"""The program ends soon after Exit, and after its window is closed, while a worker waits in the kernel for a file
that never answers (as one on a hung network share does): Add Folder through the real dialog on such a folder,
then File > Exit, or Alt+F4 through the window manager.

    exit_while_stuck.py PROGRAM STUCK_FILES_SERVER

Runs on an X server with a window manager (on_xvfb, with_window_manager); needs FUSE (exits 77, a skip, without
it). Prints how long each end took."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# Long enough that only a hang fails; how long it took is printed, and the goal is a second.
ENDS_WITHIN = 10.0


def wait_for(what, condition, timeout=30.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        found = condition()
        if found:
            return found
        time.sleep(0.05)
    raise SystemExit(f'exit_while_stuck: no {what} within {timeout:.0f} s')


def visible_windows(pid):
    found = subprocess.run(['xdotool', 'search', '--onlyvisible', '--pid', str(pid)],
                           capture_output=True, text=True)
    return found.stdout.split()


def active_window():
    found = subprocess.run(['xdotool', 'getactivewindow'], capture_output=True, text=True)
    return found.stdout.strip()


def key(*keys):
    subprocess.run(['xdotool', 'key', '--delay', '50', *keys], check=True)


def run_case(program, server, how, env):
    work = tempfile.mkdtemp(prefix='mirevo-stuck-')
    share = os.path.join(work, 'share')
    marker = os.path.join(work, 'reading')
    os.mkdir(share)
    serving = subprocess.Popen([sys.executable, server, share, marker, 'holiday.jpg', 'museum.jpg'],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    process = None
    try:
        wait_for('stuck files served', lambda: os.path.ismount(share) or serving.poll() is not None, 10)
        if not os.path.ismount(share):
            raise SystemExit('exit_while_stuck: the stuck files could not be served')
        process = subprocess.Popen([program], env=env)
        main_window = wait_for('the main window', lambda: visible_windows(process.pid))[0]
        subprocess.run(['xdotool', 'windowactivate', '--sync', main_window], check=True)
        # File, Add Folder, the folder typed into the real dialog.
        wait_for('the main window to have the keyboard', lambda: active_window() == main_window)
        key('alt+i', 'd')
        wait_for('the folder dialog', lambda: len(visible_windows(process.pid)) > 1)
        wait_for('the folder dialog to have the keyboard',
                 lambda: active_window() in visible_windows(process.pid) and active_window() != main_window)
        subprocess.run(['xdotool', 'type', '--delay', '20', share], check=True)
        key('Return')
        # The first Return may only take the completer's proposal.
        closed = lambda: len(visible_windows(process.pid)) == 1
        end = time.monotonic() + 10
        while not closed() and time.monotonic() < end:
            deadline = time.monotonic() + 1
            while not closed() and time.monotonic() < deadline:
                time.sleep(0.05)
            if not closed():
                key('Return')
        wait_for('the folder dialog to close', closed)
        wait_for('a worker stuck in a read', lambda: os.path.exists(marker))
        wait_for('the main window to have the keyboard again', lambda: active_window() == main_window)

        asked = time.monotonic()
        if how == 'File > Exit':
            key('alt+i', 'e')
        else:
            key('alt+F4')
        try:
            code = process.wait(ENDS_WITHIN)
        except subprocess.TimeoutExpired:
            print(f'FAIL {how}: the program still runs {ENDS_WITHIN:.0f} s after it was asked to end')
            return False
        took = time.monotonic() - asked
        if code != 0:
            print(f'FAIL {how}: the program ended with {code}')
            return False
        print(f'PASS {how}: ended {took:.2f} s after it was asked to, a read still stuck')
        return True
    finally:
        if process is not None and process.poll() is None:
            process.kill()
            process.wait()
        serving.send_signal(signal.SIGTERM)
        subprocess.run(['fusermount3', '-u', '-z', share], stderr=subprocess.DEVNULL)
        try:
            serving.wait(10)
        except subprocess.TimeoutExpired:
            serving.kill()
            serving.wait()
        shutil.rmtree(work, ignore_errors=True)


def main():
    program, server = sys.argv[1:3]
    if not os.path.exists('/dev/fuse') or shutil.which('fusermount3') is None:
        print('exit_while_stuck: skipped, no FUSE here')
        return 77
    home = tempfile.mkdtemp(prefix='mirevo-stuck-home-')
    env = dict(os.environ, QT_QPA_PLATFORM='xcb', HOME=home, XDG_CONFIG_HOME=os.path.join(home, 'config'),
               XDG_CACHE_HOME=os.path.join(home, 'cache'))
    try:
        results = [run_case(program, server, how, env) for how in ('File > Exit', 'closing the window')]
    finally:
        shutil.rmtree(home, ignore_errors=True)
    print(f'{results.count(True)} passed, {results.count(False)} failed')
    return 0 if all(results) else 1


if __name__ == '__main__':
    sys.exit(main())
