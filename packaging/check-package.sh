#!/bin/sh
# Builds the Debian package of a build folder into a temporary folder and
# checks what it holds: the files in their places under /usr, owned by root,
# the control fields, computed dependencies, no maintainer scripts.
#
#   sh check-package.sh <cpack> <build folder> <deb version> <AppStream id> <MIB count> <icon size>...
#
# Exits 77 (the test is skipped) where the Debian tools are missing.
set -u
cpack=$1 build=$2 version=$3 appid=$4 mibcount=$5
shift 5
sizes=$*

for tool in dpkg-deb dpkg-shlibdeps file; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIPPED: $tool is missing (packages dpkg, dpkg-dev and file: apt-get install dpkg-dev file); no Debian package can be built or listed here"
        exit 77
    fi
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT INT TERM

if ! "$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$tmp" >"$tmp/cpack.log" 2>&1; then
    cat "$tmp/cpack.log"
    echo "FAIL: cpack could not build the package"
    exit 1
fi
deb=$tmp/orvane_${version}_$(dpkg --print-architecture).deb
if [ ! -f "$deb" ]; then
    cat "$tmp/cpack.log"
    ls -l "$tmp"
    echo "FAIL: no $(basename "$deb")"
    exit 1
fi
echo "Built $(basename "$deb")"

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# The files: "perms owner size date time path [-> target]".
dpkg-deb -c "$deb" >"$tmp/contents" || fail "dpkg-deb -c cannot list the package"
awk '{ print $6 }' "$tmp/contents" >"$tmp/paths"
cat "$tmp/contents"

want="./usr/bin/orvane
./usr/share/applications/orvane.desktop
./usr/share/metainfo/$appid.metainfo.xml
./usr/share/man/man1/orvane.1.gz
./usr/share/doc/orvane/copyright
./usr/share/doc/orvane/changelog.gz"
for size in $sizes; do
    want="$want
./usr/share/icons/hicolor/${size}x${size}/apps/orvane.png"
done
for path in $want; do
    grep -qxF "$path" "$tmp/paths" || fail "missing $path"
done

mibs=$(grep -c '^\./usr/share/orvane/mibs/[^/][^/]*$' "$tmp/paths")
[ "$mibs" -eq "$mibcount" ] || fail "/usr/share/orvane/mibs holds $mibs files, expected $mibcount"

outside=$(grep -v -e '^\./$' -e '^\./usr/' "$tmp/paths")
[ -z "$outside" ] || fail "outside /usr: $outside"
for pattern in '^\./usr/local/' '^\./usr/include/' '\.a$' '\.h$' '^\./usr/lib/'; do
    if grep -e "$pattern" "$tmp/paths"; then
        fail "files that do not belong into the package (matching $pattern)"
    fi
done
if awk '$2 != "root/root"' "$tmp/contents" | grep .; then
    fail "files not owned by root/root"
fi
if awk '$1 ~ /^d/ && $1 != "drwxr-xr-x"' "$tmp/contents" | grep .; then
    fail "folders whose mode is not 0755"
fi

# The control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = orvane ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', expected $version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture is '$(field Architecture)'"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ "$(field Section)" = net ] || fail "Section is '$(field Section)'"
depends=$(field Depends)
echo "Depends: $depends"
for lib in libc6 libqt6core6 libqt6gui6 libqt6widgets6 libsnmp; do
    echo "$depends" | grep -q "$lib" || fail "Depends does not name $lib (dpkg-shlibdeps)"
done
lines=$(field Description | wc -l)
[ "$lines" -ge 3 ] || fail "no long description (Description has $lines lines)"

# No maintainer scripts: the control archive holds control and md5sums only.
control=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -v '^\./$' | sort | tr '\n' ' ')
[ "$control" = "./control ./md5sums " ] || fail "control archive holds: $control"

# What the files say.
mkdir "$tmp/root"
dpkg-deb -x "$deb" "$tmp/root" || fail "dpkg-deb -x cannot unpack the package"
case $(file -b "$tmp/root/usr/bin/orvane") in
*ELF*", stripped"*) ;;
*) fail "usr/bin/orvane is not a stripped executable: $(file -b "$tmp/root/usr/bin/orvane")" ;;
esac
gzip -dc "$tmp/root/usr/share/man/man1/orvane.1.gz" | grep -q '^\.TH ORVANE 1 ' ||
    fail "orvane.1.gz is no manual page of orvane"
gzip -dc "$tmp/root/usr/share/doc/orvane/changelog.gz" | head -n 1 | grep -qF "orvane ($version)" ||
    fail "changelog.gz does not start with version $version"
grep -qF "<id>$appid</id>" "$tmp/root/usr/share/metainfo/$appid.metainfo.xml" ||
    fail "the metainfo file does not name $appid"
grep -qF "<release version=\"$version\"" "$tmp/root/usr/share/metainfo/$appid.metainfo.xml" ||
    fail "the metainfo file has no release $version"
grep -qx 'Exec=orvane' "$tmp/root/usr/share/applications/orvane.desktop" ||
    fail "the desktop entry does not start orvane"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "The package holds everything in its place"
