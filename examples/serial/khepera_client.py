#!/usr/bin/python3
"""Drive a Khepera over its serial line with pyserial: a real robot on
/dev/ttyUSB0, or the simulated one that `trivane-sim serve` puts on ./khepera.

    trivane-sim serve &                      # a simulated robot on ./khepera
    /usr/bin/python3 khepera_client.py --port ./khepera --seconds 10

Each command is one line: the upper-case letter and comma-separated numbers,
ended by a line feed; the robot answers with the lower-case letter and its
values, ended by a carriage return and a line feed. This script reads the
proximity sensors and steers away from what they see, then prints how far the
wheels went.
"""

import argparse
import sys
import time

import serial  # Debian: python3-serial


class Khepera:
    """The robot's command set over a serial line, one exchange at a time."""

    def __init__(self, port, baud=9600, timeout=2.0):
        # exclusive: a second program on the same line is refused, as it should be.
        self.line = serial.Serial(port, baud, timeout=timeout, exclusive=True)

    def close(self):
        self.line.close()

    def command(self, letter, *arguments):
        text = ",".join([letter] + [str(int(a)) for a in arguments]) + "\n"
        self.line.write(text.encode("ascii"))
        reply = self.line.read_until(b"\r\n")
        if not reply.endswith(b"\r\n"):
            raise IOError("no reply to %r" % text.strip())
        fields = reply[:-2].decode("ascii").split(",")
        if fields[0] != letter.lower():
            raise IOError("%r answered with %r" % (text.strip(), reply[:-2].decode("ascii")))
        return [int(f) for f in fields[1:]]

    # The commands this script uses; the others follow the same pattern.
    def set_speed(self, left, right):
        self.command("D", left, right)

    def speed_profile(self, max_left, acc_left, max_right, acc_right):
        self.command("J", max_left, acc_left, max_right, acc_right)

    def set_position(self, left, right):
        self.command("G", left, right)

    def position(self):
        return self.command("H")

    def proximity(self):
        # On the line the readings of sensors 3/5 and 6/7 are exchanged.
        wire = self.command("N")
        return [wire[i] for i in (0, 1, 2, 5, 4, 3, 7, 6)]

    def ambient(self):
        wire = self.command("O")
        return [wire[i] for i in (0, 1, 2, 5, 4, 3, 7, 6)]


def wheel_speed(reading):
    """Full speed ahead when nothing is seen, backwards when something is close."""
    return int((512 - reading) * 50 / 512)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--port", default="./khepera", help="serial device (default ./khepera)")
    parser.add_argument("--baud", type=int, default=9600)
    parser.add_argument("--seconds", type=float, default=10.0, help="how long to drive")
    args = parser.parse_args()

    try:
        robot = Khepera(args.port, args.baud)
    except (serial.SerialException, OSError) as e:
        print("cannot open %s: %s" % (args.port, e), file=sys.stderr)
        return 1
    try:
        robot.speed_profile(60, 10, 60, 10)
        robot.set_position(0, 0)
        steps = turns = 0
        end = time.monotonic() + args.seconds
        while time.monotonic() < end:
            s = robot.proximity()
            left, right = wheel_speed(s[4]), wheel_speed(s[1])
            robot.set_speed(left, right)
            steps += 1
            turns += left != right
        robot.set_speed(0, 0)
        left, right = robot.position()
        light = robot.ambient()
        print("steps %d, turning in %d, position counters %d %d, ambient %s"
              % (steps, turns, left, right, " ".join(map(str, light))))
    except (serial.SerialException, OSError) as e:
        print("the line failed: %s" % e, file=sys.stderr)
        return 1
    finally:
        robot.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
