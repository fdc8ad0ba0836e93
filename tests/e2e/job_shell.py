"""A shell with job control, as far as the tests need one: started as the session
leader of a terminal, it runs a program as a foreground job in a process group of its
own and does what the test asks, one command per line on a pipe, one answer per line
on another:

    kill NUMBER   sends the job that signal                      -> "ok"
    wait          waits until the job stops or ends; a stopped job
                  gives the terminal back to the shell            -> "stopped N", "exited N", "signaled N"
    fg            gives the job the terminal and continues it     -> "ok"
    bg            continues the job in the background             -> "ok"

The job's group has a parent (this shell) in another group of the session, so it is
not orphaned and a stop signal really stops it. Like dash, the shell leaves the
terminal's settings alone; a test that plays bash sets the shell's own settings
itself while the job is stopped.

Usage: python3 job_shell.py COMMAND_FD ANSWER_FD PROGRAM [ARGUMENT...]"""

import os
import signal
import sys


def main():
    commands = os.fdopen(int(sys.argv[1]), "r")
    answers = os.fdopen(int(sys.argv[2]), "w", buffering=1)
    program = sys.argv[3:]
    # A shell takes the terminal back while it is in the background.
    signal.signal(signal.SIGTTOU, signal.SIG_IGN)
    shell_group = os.getpgrp()
    pid = os.fork()
    if pid == 0:
        os.setpgid(0, 0)
        os.tcsetpgrp(0, os.getpid())
        # The job starts with every signal at its default, as from a shell (Python
        # itself ignores SIGPIPE and SIGXFSZ).
        for number in (signal.SIGTTOU, signal.SIGPIPE, signal.SIGXFSZ):
            signal.signal(number, signal.SIG_DFL)
        commands.close()
        answers.close()
        os.execvp(program[0], program)
    try:
        os.setpgid(pid, pid)
    except PermissionError:
        pass  # the job has already called exec, in the group it made itself
    os.tcsetpgrp(0, pid)
    alive = True
    for line in commands:
        command, *argument = line.split()
        if command == "kill":
            os.kill(pid, int(argument[0]))
            answers.write("ok\n")
        elif command == "wait":
            _, status = os.waitpid(pid, os.WUNTRACED)
            if os.WIFSTOPPED(status):
                os.tcsetpgrp(0, shell_group)
                answers.write(f"stopped {os.WSTOPSIG(status)}\n")
            else:
                alive = False
                if os.WIFSIGNALED(status):
                    answers.write(f"signaled {os.WTERMSIG(status)}\n")
                else:
                    answers.write(f"exited {os.WEXITSTATUS(status)}\n")
        elif command == "fg":
            os.tcsetpgrp(0, pid)
            os.kill(pid, signal.SIGCONT)
            answers.write("ok\n")
        elif command == "bg":
            os.kill(pid, signal.SIGCONT)
            answers.write("ok\n")
        else:
            answers.write(f"unknown command {command}\n")
    if alive:
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)


if __name__ == "__main__":
    main()
