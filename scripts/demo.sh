#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds SIEVER and SIEVECFG, lays out a small PCBoard node on a temporary
# DOS drive C: and runs the tester on one upload there, so the status screen and the result
# file can be seen. The drive tree is kept; its place is printed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/quiet.sh
bash scripts/install-deps.sh
# Everything the README goes on to use: the tester, the editor with its help, the stand-ins.
quietly build/logs/configure.log "configure build" bash scripts/configure.sh
quietly build/logs/demo-build.log "build siever, sievecfg and the stand-ins" \
  cmake --build build -j "$(nproc)" --target siever sievecfg standins_all

drive=$(mktemp -d "${TMPDIR:-/tmp}/siever-demo-XXXXXX")
mkdir -p "$drive/PCB/HOLD" "$drive/PCB/VIRUS" "$drive/PCB/UPLOAD" "$drive/SIEVER/WORK" "$drive/UP"

# Lines of CP437 text ended by CR LF.
crlf() { for line in "$@"; do printf '%s\r\n' "$line"; done; }
# A text blank-padded (or cut) to a width.
field() { printf "%-$2.$2s" "$1"; }
blanks() { printf "%$1s" ""; }

# The tester's configuration: 36 lines, a setting known by its line number.
config=()
for n in $(seq 1 36); do config[n]=""; done
config[1]='C:\PCB'          # BBS node directory
config[2]='C:\SIEVER\WORK'  # work directory
config[4]='C:\PCB\VIRUS'    # holding directory for infected uploads
config[5]='Z:\'             # PKZIP and PKUNZIP (the stand-ins on drive Z:)
config[6]=Y                 # accept ZIP archives
config[16]='Z:\SCAN.EXE'    # the virus scanner (the stand-in over clamscan)
config[19]=3650             # files inside an archive may be up to ten years old
config[20]=Y                # accept files that are no archive
config[26]=10               # ... and one in ten may be older still
config[28]=ZIP              # convert uploads to ZIP archives
config[29]=Y                # ... files that are no archive too
config[30]='C:\PCB\CMT.TXT'  # the archive comment
config[36]=A                # direct UART driver
crlf "${config[@]:1}" > "$drive/PCB/SIEVER.CFG"

# pcboard.dat: line 31 names the conference data file, line 165 asks for no uploader names.
dat=()
for n in $(seq 1 165); do dat[n]=""; done
dat[31]='C:\PCB\CNAMES'
dat[165]=0
crlf "${dat[@]:1}" > "$drive/PCB/pcboard.dat"

# The conference data: record size 300, then conference 0's record with its upload directory
# at offset 185 and its holding directory's path at offset 241.
{
    printf '\x2c\x01'
    blanks 185
    field 'C:\PCB\UPLOAD\' 26
    blanks 30
    field 'C:\PCB\HOLD\PRIV.LST' 26
    blanks 33
} > "$drive/PCB/CNAMES.@@@"

# pcboard.sys: the sysop logged on locally in colour, conference 0.
{
    blanks 11; printf 'Y'; blanks 1
    field 38400 5; field Local 5; blanks 2
    field SYSOP 15; blanks 44
    field 'THE SYSOP' 25; blanks 16
    printf '0'; blanks 2; printf '\x01'; blanks 13
    printf '\x00\x00'; blanks 1
} > "$drive/PCB/pcboard.sys"

crlf 'Tested and repacked by SIEVER on our board.' > "$drive/PCB/CMT.TXT"
crlf 'A small text file uploaded to the board.' > "$drive/UP/README.TXT"
printf 'README.TXT         42  12-22-26  A small text file\r\n' > "$drive/PCB/UPDESC.1"

echo "Running: siever SIEVER.CFG C:\\UP\\README.TXT UPLOAD UPDESC.1   (drive C: = $drive)"
DOS_DRIVES="C=$drive" DOS_CWD='C:\PCB' COMSPEC='Z:\COMMAND.COM' build/bin/siever 'SIEVER.CFG C:\UP\README.TXT UPLOAD UPDESC.1'

echo
for result in PCBPASS.TXT PCBFAIL.TXT; do
    [ -e "$drive/PCB/$result" ] && echo "Result file: C:\\PCB\\$result"
done
# The upload, converted to a ZIP archive with its comment, now in the conference upload
# directory; the description names it.
if [ -e "$drive/PCB/UPLOAD/README.ZIP" ]; then
    echo "Converted upload: C:\\PCB\\UPLOAD\\README.ZIP"
    unzip -l "$drive/PCB/UPLOAD/README.ZIP"
    echo "Its comment:"
    unzip -z "$drive/PCB/UPLOAD/README.ZIP" | tail -n +2
fi
echo "Description: $(head -n 1 "$drive/PCB/UPDESC.1" | tr -d '\r')"

# A second upload: a ZIP archive made by the host's zip on Unix, so its FILE_ID.DIZ is stored
# as file_id.diz. SIEVER tests it with PKUNZIP -t, unpacks it, finds the DIZ under its DOS name,
# and the author's description replaces the caller's.
source=$(mktemp -d "${TMPDIR:-/tmp}/siever-demo-zip-XXXXXX")
mkdir -p "$source/DOCS"
crlf 'CLOCK 2.1 - a resident clock for the DOS screen' \
     'Shows the time in the top right corner;' \
     'Alt-C turns it off and on again.' > "$source/file_id.diz"
crlf 'Load CLOCK once, from AUTOEXEC.BAT.' > "$source/DOCS/INSTALL.TXT"
crlf 'CLOCK 2.1, the program itself stands here.' > "$source/CLOCK.TXT"
(cd "$source" && zip -q -r "$drive/UP/CLOCK.ZIP" .)
rm -rf "$source"
printf 'CLOCK.ZIP        1234  12-22-26  my clock prog\r\n' > "$drive/PCB/UPDESC.2"

rm -f "$drive/PCB/PCBPASS.TXT" "$drive/PCB/PCBFAIL.TXT"
echo
echo "Caller's description: $(tr -d '\r' < "$drive/PCB/UPDESC.2")"
echo "Running: siever SIEVER.CFG C:\\UP\\CLOCK.ZIP UPLOAD UPDESC.2"
DOS_DRIVES="C=$drive" DOS_CWD='C:\PCB' COMSPEC='Z:\COMMAND.COM' build/bin/siever 'SIEVER.CFG C:\UP\CLOCK.ZIP UPLOAD UPDESC.2'
echo
for result in PCBPASS.TXT PCBFAIL.TXT; do
    [ -e "$drive/PCB/$result" ] && echo "Result file: C:\\PCB\\$result"
done
echo "Description from the archive's FILE_ID.DIZ:"
tr -d '\r' < "$drive/PCB/UPDESC.2"
echo "The node's files stay in $drive"
