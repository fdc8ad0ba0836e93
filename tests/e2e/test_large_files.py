"""Files beyond what 32-bit file offsets reach: a sparse file above 4 GiB, read and
appended to, one after a UTF-8 mark checked to its last byte (read in parts on
the processors there are, parts past 4 GiB among them), and a UTF-16 text
streamed through a named pipe whose answer lies past the 2 GiB byte offset. The
sparse files take no disk space and the pipe spares writing the text to disk:
about a second natively, seconds under qemu."""

import os
import threading
import unittest

import support
from support import banner, not_found, report, run, temp_dir

# Above 4 GiB, so that a size or offset cut to 32 bits, signed or unsigned, is wrong.
SPARSE_SIZE = 5 << 30


class SparseFileTest(support.ProgramTest):
    def sparse_file(self, path, head, tail=b""):
        """A file of SPARSE_SIZE bytes at path: head, then a hole of zero bytes that
        takes no disk space, then tail. Skips the case where the file system
        refuses it."""
        with open(path, "wb") as f:
            f.write(head)
        try:
            os.truncate(path, SPARSE_SIZE - len(tail))
        except OSError as error:
            self.skipTest(f"the file system refuses a file of {SPARSE_SIZE} bytes: {error.strerror}")
        with open(path, "ab") as f:
            f.write(tail)
        if os.stat(path).st_blocks * 512 >= SPARSE_SIZE:
            self.skipTest("the file system keeps no sparse files")

    def test_positions_in_the_text_at_its_start_are_answered(self):
        # The first zero byte ends the text: "Hallo", CR LF, "Welt", CR LF.
        with temp_dir() as d:
            self.sparse_file(os.path.join(d, "gross.txt"), b"Hallo\r\nWelt")
            for position, expected in ((2, report(ord("a"), 2)), (8, report(ord("W"), 8)),
                                       (13, report(10, 13)), (14, not_found(14))):
                with self.subTest(position=position):
                    r = run("gross.txt", position, cwd=d)
                    self.assertEqual((r.code, r.stderr), (0, b""), "exit code and stderr")
                    self.assertEqual(r.stdout, banner() + expected)

    def test_a_utf8_file_is_checked_to_its_last_byte_past_4_gib(self):
        # After the mark the text ends at the first zero byte, but every byte must be
        # well-formed, the last one too, more than 4 GiB into the file. One file, its
        # last byte written anew: its hole stays in the page cache for the second run.
        load_failed = 'Die Indatei "gross.txt" konnte nicht geladen werden!\r\n'.encode("cp1252")
        with temp_dir() as d:
            path = os.path.join(d, "gross.txt")
            self.sparse_file(path, b"\xef\xbb\xbfHallo\r\nWelt", b"Z")
            for last, expected in ((b"Z", report(ord("a"), 2)), (b"\xff", load_failed)):
                with self.subTest(last=last):
                    with open(path, "r+b") as f:
                        f.seek(SPARSE_SIZE - 1)
                        f.write(last)
                    r = run("gross.txt", 2, cwd=d, timeout=240)
                    self.assertEqual((r.code, r.stderr), (0, b""), "exit code and stderr")
                    self.assertEqual(r.stdout, banner() + expected)

    def test_output_is_appended_to_a_file_above_4_gib(self):
        with temp_dir() as d:
            text, log = os.path.join(d, "t.txt"), os.path.join(d, "protokoll.txt")
            with open(text, "wb") as f:
                f.write(b"abc")
            self.sparse_file(log, b"alt")
            with open(log, "ab") as out:
                r = run("t.txt", 3, cwd=d, stdout=out)
            self.assertEqual((r.code, r.stderr), (0, b""), "exit code and stderr")
            with open(log, "rb") as f:
                f.seek(SPARSE_SIZE)
                self.assertEqual(f.read(), banner() + report(ord("c"), 3))


# UTF-16 LE after its mark: blocks of 4095 "y" and a lone LF (4096 code units, 8 KiB;
# in the text the LF becomes CR LF, 4097 units), then "ß" and a line break. There
# are 2 GiB of whole blocks and one block more, so "ß" lies 2 GiB + 8194 bytes into
# the stream, past every signed 32-bit byte offset.
BLOCK = ("y" * 4095 + "\n").encode("utf-16-le")
BLOCKS = (1 << 31) // len(BLOCK) + 1
CHUNK_BLOCKS = 128  # a write of 1 MiB
MARK_POSITION = BLOCKS * 4097 + 1
MARK_CODE = 225  # ß is reported with its DOS code


def write_stream(path):
    """Writes the text into the named pipe at path until it is written whole or the
    reader has gone."""
    chunk = BLOCK * CHUNK_BLOCKS
    try:
        with open(path, "wb", buffering=0) as pipe:
            pipe.write(b"\xff\xfe")
            for _ in range(BLOCKS // CHUNK_BLOCKS):
                pipe.write(chunk)
            for _ in range(BLOCKS % CHUNK_BLOCKS):
                pipe.write(BLOCK)
            pipe.write("ß\r\n".encode("utf-16-le"))
    except BrokenPipeError:
        pass  # the program has its answer and has stopped reading


@unittest.skipIf(support.IS_WINDOWS_BUILD, "Windows has no named pipes in the file system (they live in \\\\.\\pipe\\)")
class PipeStreamTest(support.ProgramTest):
    def test_an_answer_past_2_gib_of_utf16_is_exact(self):
        with temp_dir() as d:
            path = os.path.join(d, "strom.txt")
            try:
                os.mkfifo(path)
            except OSError as error:
                self.skipTest(f"the file system refuses a named pipe: {error.strerror}")
            writer = threading.Thread(target=write_stream, args=(path,), daemon=True)
            writer.start()
            try:
                r = run("strom.txt", MARK_POSITION, cwd=d, timeout=240)
            finally:
                # A program that never opened the pipe leaves the writer waiting for a
                # reader: one that opens and closes at once lets it end.
                if writer.is_alive():
                    os.close(os.open(path, os.O_RDONLY | os.O_NONBLOCK))
                writer.join(60)
            self.assertEqual((r.code, r.stderr), (0, b""), "exit code and stderr")
            self.assertEqual(r.stdout, banner() + report(MARK_CODE, MARK_POSITION))


if __name__ == "__main__":
    support.main()
