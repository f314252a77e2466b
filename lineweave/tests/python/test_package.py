"""The installed distribution: its version comes from the one file that holds it, and it
installs from a source tree that it may not write into."""
import importlib.metadata
import os
import pathlib
import re
import shutil
import site
import subprocess
import sys
import sysconfig

ROOT = pathlib.Path(__file__).resolve().parents[3]


def test_installed_version_is_the_checkout_version():
    version = (ROOT / "VERSION").read_text().strip()
    assert re.fullmatch(r"\d+\.\d+\.\d+", version)
    assert importlib.metadata.version("lineweave") == version
    # CMake's project version comes from the same file.
    assert "project(lineweave VERSION ${LINEWEAVE_VERSION}" in (ROOT / "CMakeLists.txt").read_text()


def test_metadata_names_licence_and_authors():
    meta = importlib.metadata.metadata("lineweave")
    assert meta["License-Expression"] == "MIT"
    assert meta["Author"] == "lineweave developers"
    assert (ROOT / "LICENSE").read_text().startswith("MIT License")


# Everything of the checkout but what the scripts and tools leave in it.
def copy_source_tree(destination):
    def ignored(folder, names):
        top = pathlib.Path(folder) == ROOT
        return {n for n in names
                if n in ("__pycache__", ".pytest_cache", ".mypy_cache")
                or (top and (n in (".git", ".venv", "out") or n.startswith("build")))}
    shutil.copytree(ROOT, destination, ignore=ignored, symlinks=True)


def tree_state(folder):
    """relative path -> (kind, size, mtime in ns) of everything below folder."""
    state = {}
    for path in sorted(folder.rglob("*")):
        info = path.lstat()
        kind = "dir" if path.is_dir() else "link" if path.is_symlink() else "file"
        state[str(path.relative_to(folder))] = (kind, info.st_size, info.st_mtime_ns)
    return state


def read_only_command(source):
    """A command prefix that runs its command with source mounted read-only, so that even root
    cannot write into it: a read-only bind mount in a mount namespace of its own (root may make
    one; others, and root where that is refused, in a user namespace of their own). None where
    the system allows neither."""
    unshare = shutil.which("unshare")
    if unshare is None:
        return None
    script = ('mount --bind "$0" "$0" && mount -o remount,bind,ro "$0" && '
              'if touch "$0/.write-probe" 2>/dev/null; then rm "$0/.write-probe"; exit 97; fi; '
              'exec "$@"')
    namespaces = [[unshare, "--mount"]] if os.geteuid() == 0 else []
    namespaces.append([unshare, "--mount", "--map-root-user"])
    for namespace in namespaces:
        prefix = namespace + ["sh", "-c", script, str(source)]
        if subprocess.run(prefix + ["true"], capture_output=True).returncode == 0:
            return prefix
    return None


def test_a_fresh_environment_installs_from_a_read_only_copy(tmp_path):
    source = tmp_path / "lineweave"
    copy_source_tree(source)
    # The build needs scikit-build-core, which this environment has: the new one sees it through
    # a .pth file (after its own site-packages, so its own lineweave comes first) and builds
    # without isolation, without looking for anything on the network. The file names every site
    # folder this environment reads, the system's too where it sees them (an environment made
    # with --system-site-packages over Debian's python3 finds scikit-build-core only there).
    environment = tmp_path / "venv"
    subprocess.run([sys.executable, "-m", "venv", str(environment)], check=True)
    python = environment / "bin" / "python"
    site_packages = subprocess.run(
        [str(python), "-c", "import sysconfig; print(sysconfig.get_paths()['purelib'])"],
        capture_output=True, text=True, check=True).stdout.strip()
    site_folders = [sysconfig.get_paths()["purelib"], sysconfig.get_paths()["platlib"]]
    site_folders += [folder for folder in sys.path if folder in site.getsitepackages()]
    (pathlib.Path(site_packages) / "build_dependencies.pth").write_text(
        "\n".join(dict.fromkeys(site_folders)) + "\n")

    before = tree_state(source)
    prefix = read_only_command(source)
    if prefix is None and os.geteuid() != 0:
        # Without mount namespaces permission bits do it, for anyone but root.
        for path in [source, *source.rglob("*")]:
            if not path.is_symlink():
                path.chmod(path.stat().st_mode & ~0o222)
    environment_variables = dict(os.environ)
    environment_variables.setdefault("CMAKE_BUILD_PARALLEL_LEVEL", "4")
    install = [str(python), "-m", "pip", "install", "-q", "--no-build-isolation", "--no-index",
               "--disable-pip-version-check", str(source)]
    result = subprocess.run((prefix or []) + install, capture_output=True, text=True,
                            env=environment_variables, timeout=1800)
    assert result.returncode == 0, result.stdout + result.stderr

    # Nothing was written into the copy (root without mount namespaces relies on this alone).
    assert tree_state(source) == before
    assert not (source / "build").exists()
    check = ("import pathlib, lineweave\n"
             "print(pathlib.Path(lineweave.__file__).parent)\n"
             "print(lineweave.convert_pixels_to_svg([(0, 0, 0, 255)], (1, 1)).count('<path'))\n")
    lines = subprocess.run([str(python), "-c", check], capture_output=True, text=True,
                           check=True).stdout.split()
    assert lines == [site_packages, "1"]
    assert (pathlib.Path(site_packages) / "lineweave-stubs" / "__init__.pyi").is_file()


def test_the_scripts_keep_their_build_cache_in_the_checkout():
    # pyproject.toml names no build folder (a plain `pip install` must not write into the
    # tree); the project's own installs ask for theirs.
    assert not re.search(r"^\s*build-dir\s*=", (ROOT / "pyproject.toml").read_text(), re.M)
    for script in (ROOT / "scripts").glob("*.sh"):
        text = script.read_text().replace("\\\n", " ")
        for line in text.splitlines():
            if "pip install" in line and line.rstrip().endswith(" ."):
                assert "--config-settings=build-dir=build/" in line, (script.name, line)
