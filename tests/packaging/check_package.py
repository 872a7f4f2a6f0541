#!/usr/bin/env python3
"""Checks the installer package from outside, without Wine: builds it from the sources with the given
program (scripts/package, which fails on any line wixl prints) and reads its tables back with
msitools' msiinfo.

    check_package.py SOURCE_ROOT PROGRAM.exe

Prints one line per failed expectation and exits 1 if there was any.
"""

import os
import subprocess
import sys
import tempfile
import zipfile

# Custom action type bits (msidbCustomActionType*).
EXE_FROM_FILE = 18          # the source is a File key, the target its command line
RETURN_IGNORE = 0x40
IN_SCRIPT = 0x400           # deferred: runs inside the install transaction
NO_IMPERSONATE = 0x800      # runs as the installer service (the system account)
# Upgrade table attributes.
ONLY_DETECT = 0x2
VERSION_MIN_INCLUSIVE = 0x100
VERSION_MAX_INCLUSIVE = 0x200

failures = []


def expect(condition, message):
    if not condition:
        failures.append(message)
    return condition


def table(msi, name):
    """The rows of a table as dictionaries; an absent table has none."""
    # msiinfo writes the streams of a table that has them (Icon) to a folder of that name in the
    # current folder: the package's own temporary folder.
    result = subprocess.run(["msiinfo", "export", msi, name], capture_output=True, text=True,
                            cwd=os.path.dirname(msi))
    if result.returncode != 0:
        return []
    lines = result.stdout.split("\r\n") if "\r\n" in result.stdout else result.stdout.split("\n")
    columns = lines[0].split("\t")
    return [dict(zip(columns, line.split("\t"))) for line in lines[3:] if line]


def summary(msi):
    out = subprocess.run(["msiinfo", "suminfo", msi], capture_output=True, text=True, check=True).stdout
    return dict(line.split(": ", 1) for line in out.splitlines() if ": " in line)


def check_identity(msi, version):
    info = summary(msi)
    expect(info.get("Template") == "Intel;1033", f"x86 package: Template is {info.get('Template')!r}")
    props = {row["Property"]: row["Value"] for row in table(msi, "Property")}
    wanted = {
        "ALLUSERS": "1",                       # per machine
        "ProductName": "Halvex Start Menu",
        "ProductVersion": version,             # the VERSION file, as in the version resource
        "Manufacturer": "Tervane",
        "ARPNOMODIFY": "1",
        "ARPURLINFOABOUT": "https://www.tervane.com/",
        "ARPHELPLINK": "https://www.tervane.com/support/",
    }
    for name, value in wanted.items():
        expect(props.get(name) == value, f"property {name} is {props.get(name)!r}, not {value!r}")
    icons = {row["Name"] for row in table(msi, "Icon")}
    expect(props.get("ARPPRODUCTICON") in icons,
           f"ARPPRODUCTICON {props.get('ARPPRODUCTICON')!r} names no icon of the package ({icons})")
    expect(props.get("MSIINSTALLPERUSER") is None, "MSIINSTALLPERUSER set: the package must be per-machine")
    return props


def check_upgrades(msi, version, props, sequence):
    code = props.get("UpgradeCode")
    rows = [r for r in table(msi, "Upgrade") if r["UpgradeCode"] == code]
    older = [r for r in rows if not int(r["Attributes"]) & ONLY_DETECT]
    newer = [r for r in rows if int(r["Attributes"]) & ONLY_DETECT]
    if expect(len(older) == 1 and len(newer) == 1, f"one removing and one detecting Upgrade row: {rows}"):
        o, n = older[0], newer[0]
        expect(o["VersionMax"] == version and not int(o["Attributes"]) & VERSION_MAX_INCLUSIVE,
               f"older versions up to, not including, {version} are removed: {o}")
        expect(n["VersionMin"] == version and not int(n["Attributes"]) & VERSION_MIN_INCLUSIVE,
               f"versions above {version} are detected: {n}")
        conditions = [r["Condition"] for r in table(msi, "LaunchCondition")]
        expect(f"NOT {n['ActionProperty']}" in conditions,
               f"a newer version refuses this package: launch conditions {conditions}")
        secure = props.get("SecureCustomProperties", "").split(";")
        expect(o["ActionProperty"] in secure and n["ActionProperty"] in secure,
               f"upgrade properties reach the installer service: {secure}")
    # The old version leaves before anything of this one is written, its own removal actions included.
    expect(sequence.get("FindRelatedProducts", 0) < sequence.get("LaunchConditions", 0),
           "related products are found before the launch conditions test them")
    expect(sequence.get("InstallValidate", 0) < sequence.get("RemoveExistingProducts", 0)
           < sequence.get("InstallInitialize", 0),
           f"RemoveExistingProducts between InstallValidate and InstallInitialize: {sequence}")


def check_files_and_shortcuts(msi):
    dirs = {r["Directory"]: r for r in table(msi, "Directory")}
    install_dir = dirs.get("INSTALLDIR", {})
    expect(install_dir.get("Directory_Parent") == "ProgramFilesFolder"
           and install_dir.get("DefaultDir", "").split("|")[-1] == "Halvex Start Menu",
           f"the program's folder is Program Files\\Halvex Start Menu: {install_dir}")
    files = {r["File"]: r for r in table(msi, "File")}
    components = {r["Component"]: r for r in table(msi, "Component")}
    exe = files.get("HalvexExe", {})
    expect(exe.get("FileName", "").split("|")[-1] == "Halvex.exe", f"the program's file: {exe}")
    exe_component = components.get(exe.get("Component_"), {})
    expect(exe_component.get("Directory_") == "INSTALLDIR", f"Halvex.exe in INSTALLDIR: {exe_component}")
    expect(exe_component.get("KeyPath") == "HalvexExe", "Halvex.exe is the key of its component")

    shortcuts = {r["Name"].split("|")[-1]: r for r in table(msi, "Shortcut")}
    wanted = {
        "Veradav 8 Eved": ("INSTALLDIR", "/metro"),
        "Halvex Start Menu": ("ProgramMenuFolder", ""),
    }
    expect(set(shortcuts) == set(wanted), f"shortcuts {sorted(shortcuts)}, wanted {sorted(wanted)}")
    for name, (directory, arguments) in wanted.items():
        s = shortcuts.get(name)
        if not s:
            continue
        # A target that is a feature name makes an advertised shortcut, which only Windows Installer
        # can start; these start the installed file.
        expect(s["Target"] == "[#HalvexExe]", f"shortcut {name!r} is not advertised: target {s['Target']!r}")
        expect(s["Directory_"] == directory, f"shortcut {name!r} in {s['Directory_']}, not {directory}")
        expect(s["Arguments"] == arguments, f"shortcut {name!r} arguments {s['Arguments']!r}")
        expect(s["Component_"] != exe.get("Component_"), f"shortcut {name!r} in a component of its own")


def check_verb(msi):
    rows = {(r["Root"], r["Key"], r["Name"]): r for r in table(msi, "Registry")}
    verb = rows.get(("0", "lnkfile\\shell\\StartMenuHalvex", ""))
    command = rows.get(("0", "lnkfile\\shell\\StartMenuHalvex\\command", ""))
    expect(verb is not None and verb["Value"] == "Pin/unpin from Start Menu",
           f"the verb's caption under HKCR: {verb}")
    expect(command is not None and command["Value"] == '"[#HalvexExe]" /pin %L',
           f"the verb's command under HKCR: {command}")
    expect(not any(r["Root"] == "-1" for r in rows.values()), "no HKMU rows (wixl writes them wrongly)")


def check_custom_actions(msi, sequence, conditions):
    actions = {r["Action"]: r for r in table(msi, "CustomAction")}
    expect(len(actions) == 2, f"two custom actions, \"/install\" and \"/uninstall\": {sorted(actions)}")
    start, end = sequence.get("InstallInitialize", 0), sequence.get("InstallFinalize", 0)
    for name, action in actions.items():
        kind = int(action["Type"])
        seq = sequence.get(name)
        expect(seq is not None and start < seq < end,
               f"{name} runs inside the install transaction ({start}..{end}): at {seq}")
        expect(kind & IN_SCRIPT, f"{name} is deferred: type {kind}")
        expect(kind & 0x3F == EXE_FROM_FILE and action["Source"] == "HalvexExe",
               f"{name} runs the installed program: {action}")
        expect(kind & RETURN_IGNORE, f"{name} never stops the install on the program's exit code")
    by_command = {a["Target"]: (n, int(a["Type"])) for n, a in actions.items()}
    if expect("/install" in by_command, "a custom action runs \"/install\""):
        name, kind = by_command["/install"]
        expect(not kind & NO_IMPERSONATE,
               "\"/install\" runs as the installing user, whose hive gets the default favorite")
        expect(sequence[name] > max(sequence["InstallFiles"], sequence["WriteRegistryValues"],
                                    sequence["CreateShortcuts"]),
               "\"/install\" runs after the files, shortcuts and registry rows are in place")
        expect(conditions[name] == 'NOT REMOVE="ALL"', f"\"/install\" on every install: {conditions[name]!r}")
    if expect("/uninstall" in by_command, "a custom action runs \"/uninstall\""):
        name, kind = by_command["/uninstall"]
        expect(kind & NO_IMPERSONATE, "\"/uninstall\" runs with the installer's rights over the machine's classes")
        expect(sequence[name] < sequence["RemoveFiles"], "\"/uninstall\" runs while the program is on disk")
        expect(conditions[name] == 'REMOVE="ALL" AND NOT UPGRADINGPRODUCTCODE',
               f"\"/uninstall\" on removal, not when an upgrade removes the old version: {conditions[name]!r}")
    for other in ("InstallUISequence", "AdminExecuteSequence", "AdvtExecuteSequence"):
        stray = [r["Action"] for r in table(msi, other) if r["Action"] in actions]
        expect(not stray, f"custom actions in {other}: {stray}")


def check_zip(path):
    with zipfile.ZipFile(path) as z:
        names = {os.path.basename(n) for n in z.namelist() if not n.endswith("/")}
        link = next((z.read(n) for n in z.namelist() if n.endswith("Veradav 8 Eved.lnk")), b"")
    expect(names == {"Halvex.exe", "Veradav 8 Eved.lnk", "Read me.txt"}, f"portable zip holds {sorted(names)}")
    expect(link[:4] == b"\x4c\x00\x00\x00" and "/metro".encode("utf-16-le") in link,
           "the zip's shortcut is a shell link that starts \"/metro\"")


def main():
    root, exe = sys.argv[1], sys.argv[2]
    with open(os.path.join(root, "VERSION")) as f:
        version = f.readline().strip()
    with tempfile.TemporaryDirectory() as out:
        build = subprocess.run([os.path.join(root, "scripts", "package"), "--exe", exe, "--out", out],
                               capture_output=True, text=True)
        lines = (build.stdout + build.stderr).splitlines()
        noise = [l for l in lines if not l.startswith(out)]
        if not expect(build.returncode == 0 and not noise, "the package builds without a word from wixl:"):
            print("\n".join(failures + ["    " + l for l in lines]))
            return 1
        msi = os.path.join(out, f"HalvexStartMenu-{version}.msi")
        rows = table(msi, "InstallExecuteSequence")
        sequence = {r["Action"]: int(r["Sequence"]) for r in rows}
        conditions = {r["Action"]: r["Condition"] for r in rows}
        props = check_identity(msi, version)
        check_upgrades(msi, version, props, sequence)
        check_files_and_shortcuts(msi)
        check_verb(msi)
        check_custom_actions(msi, sequence, conditions)
        check_zip(os.path.join(out, f"HalvexStartMenu-{version}-portable.zip"))
    for f in failures:
        print("FAIL:", f)
    if not failures:
        print(f"the package of {version} is as it should be")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
