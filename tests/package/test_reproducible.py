"""The packages are reproducible. Made again from the same build trees, through the
package presets of CMakePresets.json, after the dates of every file of those trees and
of the sources were changed, into another folder, under another umask and time zone,
they are the same bytes. Every file and folder in them, and every member of a .deb,
carries the build's date (SOURCE_DATE_EPOCH, else the last commit's time), is owned by
root (user and group 0), has the permissions 0755 or 0644 and comes in a fixed order;
compressed files name no file and no time; the Windows program's PE header holds the
build's date; no file holds the path of the source folder or of a build tree.
Argument: the folder of the packages that scripts/package made (build/packages)."""

import difflib
import email.utils
import gzip
import hashlib
import io
import json
import os
import re
import shutil
import stat
import struct
import subprocess
import sys
import tarfile
import tempfile
import time
import zipfile

import package_checks
from package_checks import SOURCE_DIR, support

FOLDER = os.path.abspath(sys.argv[-1])
# An earlier date than any build output's, given to the sources for the second packing:
# older sources leave the build trees up to date.
OLD_DATE = 1_000_000_000


def git(*args):
    """What git says in the source folder."""
    return subprocess.run([package_checks.need_tool("git", "git"), "-C", SOURCE_DIR, *args], capture_output=True,
                          check=True, text=True, timeout=60).stdout


def build_date():
    """The date the packages must carry: SOURCE_DATE_EPOCH, else the last commit's time."""
    if "SOURCE_DATE_EPOCH" in os.environ:
        return int(os.environ["SOURCE_DATE_EPOCH"])
    return int(git("log", "-1", "--format=%ct"))


def changelog_date(path):
    """The time of the changelog's newest entry, read from its trailer line
    (" -- name <address>  Tue, 15 Dec 2026 07:00:00 +0000")."""
    with open(path, encoding="utf-8") as f:
        trailer = next(line for line in f if line.startswith(" -- "))
    return int(email.utils.parsedate_to_datetime(trailer.split(">  ", 1)[1]).timestamp())


def packing_date(folder, source_date_epoch=None):
    """The date PackageDate.cmake finds for a source folder, and where it found it."""
    env = {key: value for key, value in os.environ.items() if key != "SOURCE_DATE_EPOCH"}
    if source_date_epoch is not None:
        env["SOURCE_DATE_EPOCH"] = source_date_epoch
    cmake = package_checks.need_tool("cmake", "cmake")
    output = subprocess.run([cmake, f"-DCPACK_ZEICHENWERT_SOURCE_DIR={folder}", "-P",
                             os.path.join(SOURCE_DIR, "cmake", "PackageDate.cmake")],
                            capture_output=True, check=True, text=True, env=env, timeout=60).stdout
    found = re.search(r"Package date: (\d+) .*, from (.+)$", output, re.M)
    if found is None:
        raise AssertionError(f"no package date in {output!r}")
    return int(found.group(1)), found.group(2)


def package_presets():
    """(name, build tree) of each package preset; a tree is its configure preset's binaryDir."""
    with open(os.path.join(SOURCE_DIR, "CMakePresets.json"), encoding="utf-8") as f:
        presets = json.load(f)
    configure = {preset["name"]: preset for preset in presets["configurePresets"]}

    def inherited_binary_dir(name):
        """The binaryDir of a preset, else that of the first of its parents that has one."""
        preset = configure[name]
        if "binaryDir" in preset:
            return preset["binaryDir"]
        parents = preset.get("inherits", [])
        for parent in [parents] if isinstance(parents, str) else parents:
            found = inherited_binary_dir(parent)
            if found is not None:
                return found
        return None

    def binary_dir(name):
        return inherited_binary_dir(name).replace("${sourceDir}", SOURCE_DIR).replace("${presetName}", name)

    return [(preset["name"], binary_dir(preset["configurePreset"]))
            for preset in presets["packagePresets"] if not preset.get("hidden")]


def packages(folder):
    """{name: bytes} of the package files in folder (CPack's working folders left out)."""
    found = {}
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if os.path.isfile(path):
            with open(path, "rb") as f:
                found[name] = f.read()
    return found


def ar_members(data):
    """(name, date, user, group, mode, content) of each member of an ar archive (a .deb)."""
    if data[:8] != b"!<arch>\n":
        raise AssertionError("not an ar archive")
    members, at = [], 8
    while at < len(data):
        header = data[at:at + 60]
        size = int(header[48:58])
        members.append((header[:16].decode().rstrip().removesuffix("/"), int(header[16:28]), int(header[28:34]),
                        int(header[34:40]), int(header[40:48], 8), data[at + 60:at + 60 + size]))
        at += 60 + size + size % 2
    return members


def tar_entries(data):
    """(name, TarInfo, content or None) of each entry of a compressed tar archive, in its order."""
    with tarfile.open(fileobj=io.BytesIO(data), mode="r:*") as archive:
        return [(info.name, info, archive.extractfile(info).read() if info.isfile() else None)
                for info in archive.getmembers()]


def extra_fields(extra):
    """{tag: data} of a zip header's extra field."""
    fields, at = {}, 0
    while at + 4 <= len(extra):
        tag, size = struct.unpack_from("<HH", extra, at)
        fields[tag] = extra[at + 4:at + 4 + size]
        at += 4 + size
    return fields


def zip_members(data):
    """(ZipInfo, local header's extra field, content) of each member of a zip archive, in its order."""
    members = []
    with zipfile.ZipFile(io.BytesIO(data)) as archive:
        for info in archive.infolist():
            offset = info.header_offset
            name_size, extra_size = struct.unpack_from("<HH", data, offset + 26)
            local_extra = data[offset + 30 + name_size:offset + 30 + name_size + extra_size]
            members.append((info, local_extra, archive.read(info)))
    return members


def listing(name, data):
    """One line per member and entry of a package, with its date, owner, mode and digest:
    what a failure shows of two packages that differ."""
    def digest(content):
        return hashlib.sha256(content).hexdigest()[:16] if content is not None else "-"

    lines = []
    if name.endswith(".deb"):
        for member, date, user, group, mode, content in ar_members(data):
            lines.append(f"{member} {date} {user}/{group} {mode:o} {digest(content)}")
            if member.startswith(("control.tar", "data.tar")):
                for entry, info, entry_content in tar_entries(content):
                    lines.append(f"  {entry} {info.mtime} {info.uid}/{info.gid} {info.uname}/{info.gname} "
                                 f"{info.mode:o} {digest(entry_content)}")
    elif name.endswith(".zip"):
        for info, local_extra, content in zip_members(data):
            lines.append(f"{info.filename} {info.date_time} {info.create_system} {info.external_attr:x} "
                         f"{info.extra.hex()} {local_extra.hex()} {digest(content)}")
    return lines


def deb_entries(data):
    """(member, name, TarInfo, content) of every entry of a .deb's control and data archives."""
    return [(member, *entry) for member, *_, content in ar_members(data)
            if member.startswith(("control.tar", "data.tar")) for entry in tar_entries(content)]


class ChangedDates:
    """Every file and folder of the build trees dated now (all alike, so that none looks
    out of date), and every file of the sources dated OLD_DATE; on exit the sources get
    their dates back. Links are dated themselves, never what they point to."""

    def __init__(self, trees):
        self.trees = trees
        self.sources = {}

    def __enter__(self):
        now = time.time_ns()
        for tree in self.trees:
            for folder, _, files in os.walk(tree):
                for path in [folder] + [os.path.join(folder, name) for name in files]:
                    os.utime(path, ns=(now, now), follow_symlinks=False)
        for name in filter(None, git("ls-files", "-z").split("\0")):
            path = os.path.join(SOURCE_DIR, name)
            if os.path.isfile(path) and not os.path.islink(path):
                before = os.stat(path)
                self.sources[path] = (before.st_atime_ns, before.st_mtime_ns)
                os.utime(path, (OLD_DATE, OLD_DATE))
        return self

    def __exit__(self, *_):
        for path, times in self.sources.items():
            os.utime(path, ns=times)


class ReproducibleTest(package_checks.PackageTest):
    @classmethod
    def setUpClass(cls):
        cls.date = build_date()
        cls.first = packages(FOLDER)
        if not {".deb", ".zip"} <= {os.path.splitext(name)[1] for name in cls.first}:
            raise AssertionError(f"no .deb or no .zip in {FOLDER}: {sorted(cls.first)}")
        presets = package_presets()
        cpack = package_checks.need_tool("cpack", "cmake")
        # Another umask and another time zone, one whose offset is not whole hours.
        env = dict(os.environ, TZ="XYZ-13:45")
        started = time.monotonic()
        with tempfile.TemporaryDirectory(prefix="zeichenwert-packages-") as other:
            with ChangedDates([tree for _, tree in presets]):
                for name, _ in presets:
                    subprocess.run([cpack, "--preset", name, "-B", other], cwd=SOURCE_DIR, env=env, umask=0o077,
                                   stdout=subprocess.DEVNULL, check=True, timeout=600)
            cls.second = packages(other)
        print(f"packed again in {time.monotonic() - started:.1f} s", file=sys.stderr)

    def test_packed_again_the_same_bytes(self):
        self.assertEqual(sorted(self.second), sorted(self.first), "packages made the second time")
        for name, data in self.first.items():
            with self.subTest(package=name):
                if self.second[name] != data:
                    difference = "\n".join(difflib.unified_diff(listing(name, data), listing(name, self.second[name]),
                                                                "first", "second", lineterm=""))
                    self.fail(f"{name} differs when packed again:\n{difference}")

    def test_deb_members_dated_owned_and_ordered(self):
        for name, data in self.first.items():
            if not name.endswith(".deb"):
                continue
            with self.subTest(package=name):
                members = ar_members(data)
                self.assertEqual([member[1:5] for member in members], [(self.date, 0, 0, 0o100644)] * len(members),
                                 "date, user, group and mode of the .deb's members")
                entries = deb_entries(data)
                for member, entry, info, _ in entries:
                    self.assertEqual((info.mtime, info.uid, info.gid, info.uname, info.gname),
                                     (self.date, 0, 0, "root", "root"), f"date and owner of {member}: {entry}")
                    expected = (0o755,) if info.isdir() else (0o755, 0o644)
                    self.assertIn(info.mode, expected, f"permissions of {member}: {entry}")
                # A folder, then what it holds, each level in name order.
                for member in {entry[0] for entry in entries}:
                    names = [entry[1].rstrip("/").split("/") for entry in entries if entry[0] == member]
                    self.assertEqual(names, sorted(names), f"order of {member}")

    def test_zip_members_dated_owned_and_ordered(self):
        for name, data in self.first.items():
            if not name.endswith(".zip"):
                continue
            with self.subTest(package=name):
                members = zip_members(data)
                names = [info.filename for info, _, _ in members]
                self.assertEqual(names, sorted(names), "order of the members")
                # DOS times count two seconds, in no time zone: UTC here.
                dos_time = time.gmtime(self.date - self.date % 2)[:6]
                for info, local_extra, _ in members:
                    mode = info.external_attr >> 16
                    self.assertEqual((info.date_time, info.create_system), (dos_time, 3),
                                     f"DOS date and Unix origin of {info.filename}")
                    self.assertIn(stat.S_IMODE(mode), (0o755,) if info.is_dir() else (0o755, 0o644),
                                  f"permissions of {info.filename}")
                    for where, extra in (("central", info.extra), ("local", local_extra)):
                        fields = extra_fields(extra)
                        # Extended time stamp: flags, then up to three times.
                        stamps = fields.get(0x5455, b"")[1:]
                        times = list(struct.unpack(f"<{len(stamps) // 4}I", stamps))
                        self.assertEqual(times, [self.date] * len(times),
                                         f"times in the {where} header of {info.filename}")
                        # Unix user and group: version, size, user, size, group.
                        ids = fields.get(0x7875)
                        if ids:
                            user_end = 2 + ids[1]
                            owner = (int.from_bytes(ids[2:user_end], "little"),
                                     int.from_bytes(ids[user_end + 1:user_end + 1 + ids[user_end]], "little"))
                            self.assertEqual(owner, (0, 0), f"user and group in the {where} header of {info.filename}")

    def test_date_without_git_history_or_from_the_environment(self):
        """A source folder without history of its own (an unpacked tarball, here in the
        build folder of this work tree) gives the changelog's date; SOURCE_DATE_EPOCH
        comes before both."""
        changelog = os.path.join(SOURCE_DIR, "packaging", "changelog")
        with tempfile.TemporaryDirectory(prefix="zeichenwert-source-", dir=FOLDER) as folder:
            os.mkdir(os.path.join(folder, "packaging"))
            shutil.copy(changelog, os.path.join(folder, "packaging"))
            self.assertEqual(packing_date(folder), (changelog_date(changelog), "packaging/changelog"))
            self.assertEqual(packing_date(folder, "1234567890"), (1234567890, "SOURCE_DATE_EPOCH"))
        self.assertEqual(packing_date(SOURCE_DIR), (int(git("log", "-1", "--format=%ct")), "the last commit"))

    def test_compressed_files_name_no_file_and_no_time(self):
        found = 0
        for name, data in self.first.items():
            if name.endswith(".deb"):
                for member, entry, _, content in deb_entries(data):
                    if entry.endswith(".gz"):
                        found += 1
                        self.gunzip_reproducible(content, f"{entry} in {name}")
        self.assertGreater(found, 0, "compressed files in the .debs")

    def test_windows_program_header_holds_the_date(self):
        found = 0
        for name, data in self.first.items():
            if name.endswith(".zip"):
                for info, _, content in zip_members(data):
                    if info.filename.lower().endswith(".exe"):
                        found += 1
                        pe = struct.unpack_from("<I", content, 0x3C)[0]
                        self.assertEqual(content[pe:pe + 4], b"PE\0\0", f"PE signature of {info.filename}")
                        stamp = struct.unpack_from("<I", content, pe + 8)[0]
                        self.assertEqual(stamp, self.date, f"time stamp in the PE header of {info.filename} "
                                                           f"({time.asctime(time.gmtime(stamp))} UTC)")
        self.assertGreater(found, 0, "programs in the .zip")

    def test_no_file_holds_a_folder_of_the_build(self):
        folders = {os.path.realpath(SOURCE_DIR)} | {os.path.realpath(tree) for _, tree in package_presets()}
        for name, data in self.first.items():
            if name.endswith(".deb"):
                files = [(entry, content) for _, entry, _, content in deb_entries(data) if content is not None]
            else:
                files = [(info.filename, content) for info, _, content in zip_members(data)]
            for entry, content in files:
                if entry.endswith(".gz"):
                    content = gzip.decompress(content)
                for folder in folders:
                    if folder.encode() in content:
                        self.fail(f"{entry} in {name} holds the path {folder}")


if __name__ == "__main__":
    support.main()
