"""Who the Debian package names as its maintainer: VESKO_MAINTAINER when
set, else DEBFULLNAME and DEBEMAIL as Debian's tools take them, else an
address that says nobody was named; checked on fresh configurations."""

import os
import re
import subprocess

import pytest

from conftest import REPO

UNSET = "VESKO package builder <maintainer-not-set@vesko.invalid>"


def configure(tmp_path, env, *args):
    base = {"PATH": os.environ["PATH"], "HOME": str(tmp_path), "LANG": "C"}
    return subprocess.run(["cmake", "-S", REPO, "-B", str(tmp_path / "build"), "-G", "Ninja",
                           "-DVESKO_TESTS=OFF"] + list(args), env=dict(base, **env),
                          capture_output=True, text=True, timeout=120)


def maintainer_of(build):
    with open(os.path.join(build, "CPackConfig.cmake")) as f:
        found = re.search(r'^set\(CPACK_DEBIAN_PACKAGE_MAINTAINER "(.*)"\)$', f.read(), re.M)
    assert found
    with open(os.path.join(build, "debian", "maintainer")) as f:
        assert f.read() == found.group(1) + "\n"  # what the changelog is signed with
    return found.group(1)


@pytest.mark.parametrize("env, args, expected", [
    ({}, [], UNSET),
    ({"DEBFULLNAME": "Ann Packer", "DEBEMAIL": "ann@packer.example"}, [],
     "Ann Packer <ann@packer.example>"),
    ({"DEBEMAIL": "Ann Packer <ann@packer.example>"}, [], "Ann Packer <ann@packer.example>"),
    ({"DEBEMAIL": "ann@packer.example"}, [], UNSET),  # no name to go with it
    ({"DEBFULLNAME": "Ann Packer", "DEBEMAIL": "ann@packer.example"},
     ["-DVESKO_MAINTAINER=Bo Builder <bo@builder.example>"], "Bo Builder <bo@builder.example>"),
])
def test_maintainer_comes_from_the_setting_or_the_environment(tmp_path, env, args, expected):
    run = configure(tmp_path, env, *args)
    assert run.returncode == 0, run.stdout + run.stderr
    assert maintainer_of(str(tmp_path / "build")) == expected
    # The fallback is said at configure time, not left to be found later.
    assert ("maintainer: none named" in run.stdout) == (expected == UNSET)


@pytest.mark.parametrize("value", ["Bo Builder", "bo@builder.example", "Bo <bo>"])
def test_a_maintainer_that_is_not_name_and_address_stops_the_configuration(tmp_path, value):
    run = configure(tmp_path, {}, "-DVESKO_MAINTAINER=" + value)
    assert run.returncode != 0
    assert 'is not "Name <address>"' in run.stderr
