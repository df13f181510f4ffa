"""The Debian package that CPack makes of the build: the same files as
`cmake --install --strip` into /usr, control data with the dependencies
dpkg-shlibdeps computes from the libraries the program is linked against, no
lintian errors, and the same bytes when it is made twice."""

import hashlib
import os
import shutil
import subprocess
import tempfile
import unittest

from harness.build import SOURCE
from test_install import BUILD, PROJECT_VERSION, tree_listing

PREFIX = "/usr"


def make_package(out_dir, env=None):
    """Runs cpack on the build; returns the path of the one .deb it made in `out_dir`."""
    subprocess.run(["cpack", "-G", "DEB", "--config", os.path.join(BUILD, "CPackConfig.cmake"), "-B", out_dir],
                   cwd=BUILD, env=env, check=True, stdout=subprocess.DEVNULL)
    debs = [name for name in os.listdir(out_dir) if name.endswith(".deb")]
    if len(debs) != 1:
        raise AssertionError("cpack made %r" % debs)
    return os.path.join(out_dir, debs[0])


def without_times(listing):
    return {path: entry[:2] + entry[3:] for path, entry in listing.items()}


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def control(deb):
    fields = {}
    text = subprocess.run(["dpkg-deb", "-f", deb], stdout=subprocess.PIPE, check=True, text=True).stdout
    key = None
    for line in text.split("\n"):
        if line.startswith(" ") and key:
            fields[key] += "\n" + line
        elif ":" in line:
            key, value = line.split(":", 1)
            fields[key] = value.strip()
    return fields


def owning_packages_of_needed_libraries(program):
    """The Debian packages whose shared libraries `program` names as NEEDED."""
    dynamic = subprocess.run(["objdump", "-p", program], stdout=subprocess.PIPE, check=True, text=True).stdout
    needed = [line.split()[1] for line in dynamic.split("\n") if line.strip().startswith("NEEDED")]
    resolved = subprocess.run(["ldd", program], stdout=subprocess.PIPE, check=True, text=True).stdout
    paths = {}
    for line in resolved.split("\n"):
        parts = line.split()
        if len(parts) >= 3 and parts[1] == "=>":
            paths[parts[0]] = parts[2]
    return {owning_package(paths[soname]) for soname in needed}


def owning_package(library):
    """The package that installed `library`, under the name dpkg knows it by (/lib or /usr/lib)."""
    real = os.path.realpath(library)
    candidates = [library, real] + [path[len("/usr"):] for path in (library, real) if path.startswith("/usr/lib/")]
    for candidate in candidates:
        owner = subprocess.run(["dpkg", "-S", candidate], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               text=True)
        if owner.returncode == 0:
            return owner.stdout.split(":")[0]
    raise AssertionError("no package owns %s" % library)


scratch = None
deb = None


def setUpModule():
    global scratch, deb
    if BUILD is None:
        raise unittest.SkipTest("BRAMWICK_EXE does not lie in a CMake build folder")
    scratch = tempfile.mkdtemp(prefix="bramwick package ")
    deb = make_package(os.path.join(scratch, "first"))


def tearDownModule():
    if scratch and not os.environ.get("BRAMWICK_KEEP_E2E"):
        shutil.rmtree(scratch, ignore_errors=True)


class PackageContents(unittest.TestCase):
    def test_holds_the_same_files_as_cmake_install_into_the_same_prefix(self):
        unpacked = os.path.join(scratch, "unpacked")
        subprocess.run(["dpkg-deb", "-x", deb, unpacked], check=True)
        staged = os.path.join(scratch, "staged")
        subprocess.run(["cmake", "--install", BUILD, "--prefix", PREFIX, "--strip"],
                       env=dict(os.environ, DESTDIR=staged), check=True, stdout=subprocess.DEVNULL)
        packed = without_times(tree_listing(unpacked + PREFIX))
        installed = without_times(tree_listing(staged + PREFIX))
        self.assertEqual(sorted(packed), sorted(installed))
        self.assertEqual(packed, installed)
        self.assertEqual(os.listdir(unpacked), ["usr"])
        self.assertIn("share/doc/bramwick/copyright", packed)
        self.assertIn("share/metainfo/org.example.bramwick.metainfo.xml", packed)

    def test_control_names_the_game_its_version_section_and_the_libraries_it_links(self):
        fields = control(deb)
        self.assertEqual(fields["Package"], "bramwick")
        self.assertEqual(fields["Version"], PROJECT_VERSION)
        self.assertEqual(fields["Section"], "games")
        summary, _, long_description = fields["Description"].partition("\n")
        self.assertIn("snake game", summary)
        self.assertGreater(len(long_description.split()), 40)
        depends = {alternative.split()[0] for alternative in fields["Depends"].split(", ")}
        linked = owning_packages_of_needed_libraries(os.path.join(BUILD, "bramwick"))
        self.assertTrue({"liballegro4.4", "libfreetype6", "libmpg123-0", "libc6"} <= linked, linked)
        self.assertEqual(depends, linked)

    def test_lintian_finds_no_errors(self):
        # This build keeps the command in bin/; the package build (the "deb"
        # preset) puts it in games/, which is what these two tags are about.
        layout_tags = "package-section-games-but-contains-no-game,package-section-games-but-has-usr-bin"
        check = subprocess.run(["lintian", "--suppress-tags", layout_tags, deb], stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True)
        errors = [line for line in check.stdout.split("\n") if line.startswith("E:")]
        self.assertEqual(errors, [], check.stdout)

    def test_made_again_later_it_is_the_same_bytes(self):
        # The files' own times move on; the package must not follow them.
        program = os.path.join(BUILD, "bramwick")
        times = os.stat(program)
        try:
            os.utime(program, ns=(times.st_atime_ns, times.st_mtime_ns + 3600 * 10**9))
            again = make_package(os.path.join(scratch, "second"))
        finally:
            os.utime(program, ns=(times.st_atime_ns, times.st_mtime_ns))
        self.assertEqual(os.path.basename(again), os.path.basename(deb))
        self.assertEqual(sha256(again), sha256(deb))





class PresetInAFolderWithASpace(unittest.TestCase):
    """The package's preset configures a checkout whose folder's name has a space: the source folder it
    strips from the compiled paths stays one compiler option."""

    def test_the_deb_preset_configures_and_compiles_there(self):
        top = tempfile.mkdtemp(prefix="bramwick preset ")
        self.addCleanup(shutil.rmtree, top, True)
        checkout = os.path.join(top, "a checkout", "bramwick")
        shutil.copytree(SOURCE, checkout, symlinks=True,
                        ignore=lambda folder, names: [name for name in names
                                                      if folder == SOURCE and (name.startswith("build")
                                                                               or name == ".git")])
        # Configuring builds a test program with the preset's flags.
        done = subprocess.run(["cmake", "--preset", "deb"], cwd=checkout, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True)
        self.assertEqual(done.returncode, 0, done.stdout[-3000:])
        cache = os.path.join(checkout, "build-deb", "CMakeCache.txt")
        with open(cache) as f:
            flags = [line for line in f if line.startswith("CMAKE_CXX_FLAGS:")]
        self.assertEqual(len(flags), 1)
        self.assertIn("-ffile-prefix-map=%s/=" % checkout, flags[0])


if __name__ == "__main__":
    unittest.main()
