#!/usr/bin/env python3
"""One player's game of the installed kel in a pseudo-terminal: a typed-in
problem played to a record under the player's name, then Esc, which saves
and leaves. Each key goes only once the game has drawn what the last one
brought and sleeps in its key wait. Prints the exit status and, for each name
given after --sees, whether the game's screen showed it.

    play_a_record.py USER FOLDER DIGITS MOVES NAME [--sees NAME...]
"""
import fcntl
import os
import pty
import select
import struct
import sys
import termios
import time

user, folder, digits, moves, name = sys.argv[1:6]
sees = sys.argv[7:] if len(sys.argv) > 6 and sys.argv[6] == "--sees" else []

pid, fd = pty.fork()
if pid == 0:
    fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 80, 0, 0))
    os.chdir(folder)
    env = {"LANG": "C.UTF-8", "TERM": "xterm", "PATH": "/usr/bin:/bin:/usr/games", "HOME": folder}
    os.execve("/usr/bin/setpriv",
              ["setpriv", "--reuid=" + user, "--regid=" + user, "--init-groups", "/usr/games/kel", "/L10"], env)

output = b""


def sleeping_in_key_wait():
    try:
        with open(f"/proc/{pid}/stat") as stat:
            state = stat.read().rsplit(")", 1)[1].split()[0]
        with open(f"/proc/{pid}/wchan") as wchan:
            waits = wchan.read()
    except OSError:
        return False
    return state == "S" and ("poll" in waits or "select" in waits)


def wait_for_key_wait(seconds=20):
    """Reads until the game, having written something since the last key,
    sleeps in its key wait (its timed waits sleep otherwise)."""
    global output
    start = len(output)
    deadline = time.time() + seconds
    quiet_since = time.time()
    while time.time() < deadline:
        ready, _, _ = select.select([fd], [], [], 0.05)
        if ready:
            try:
                data = os.read(fd, 65536)
            except OSError:
                return False
            if not data:
                return False
            output += data
            quiet_since = time.time()
        elif len(output) > start and time.time() - quiet_since > 0.3 and sleeping_in_key_wait():
            return True
    sys.exit(f"{user}: the game never came back to its key wait; the last it wrote: {output[-300:]!r}")


keys = ["", "N", digits + "\r", "\r"] + list(moves) + [name + "\r"]
for key in keys:
    os.write(fd, key.encode())
    wait_for_key_wait()
os.write(fd, b"\x1b")
while True:
    try:
        data = os.read(fd, 65536)
    except OSError:
        break
    if not data:
        break
    output += data
_, status = os.waitpid(pid, 0)
print(f"{user}: exit {os.waitstatus_to_exitcode(status)}" +
      "".join(f", sees {other}: {'yes' if other.encode() in output else 'no'}" for other in sees))
