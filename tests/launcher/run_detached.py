"""run_detached.py TIMEOUT_S OUT COMMAND...: runs a launcher that detaches
what it starts, and waits for that too.

This process becomes a child subreaper, so the program the launcher leaves
behind (in a session of its own) becomes our child when the launcher ends,
and its exit status can be waited for. COMMAND's standard output and error
(inherited by what it starts) go to the file OUT. Prints
"launcher=<status>" and then "started=<status>" (or "started=none" when
nothing was left behind, "started=timeout" after TIMEOUT_S seconds, when the
leftovers are killed). Exit status 0 unless this script itself failed.
"""
import ctypes
import os
import signal
import sys
import time

PR_SET_CHILD_SUBREAPER = 36


def status_text(status):
    if os.WIFEXITED(status):
        return str(os.WEXITSTATUS(status))
    return "signal%d" % os.WTERMSIG(status)


def children():
    mine = str(os.getpid())
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if fields[1] == mine:
            found.append(int(pid))
    return found


def main():
    timeout_s = float(sys.argv[1])
    out_path = sys.argv[2]
    command = sys.argv[3:]
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
        print("prctl failed: errno %d" % ctypes.get_errno(), file=sys.stderr)
        return 1
    with open(out_path, "wb") as out:
        pid = os.fork()
        if pid == 0:
            os.dup2(out.fileno(), 1)
            os.dup2(out.fileno(), 2)
            try:
                os.execvp(command[0], command)
            finally:
                os._exit(127)
    _, status = os.waitpid(pid, 0)
    print("launcher=%s" % status_text(status), flush=True)

    deadline = time.monotonic() + timeout_s
    result = "none"
    timed_out = False
    while True:
        try:
            pid, status = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            break
        if pid != 0:
            result = status_text(status)
            continue
        if not timed_out and time.monotonic() > deadline:
            timed_out = True
            for child in children():
                os.kill(child, signal.SIGKILL)
        time.sleep(0.05)
    print("started=%s" % ("timeout" if timed_out else result), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
