"""The installed distribution: its version comes from the one file that holds it."""
import importlib.metadata
import pathlib
import re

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
