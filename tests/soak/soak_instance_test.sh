#!/usr/bin/env bash
# tools/soak_instance in a stand-in world, under /tmp as a fresh clone's build
# is: an instance whose folder and driver lie under the /tmp it hides runs,
# can write into its folder alone and reads what it needs; an instance where
# one write outside its folder still succeeds does not run.
#
#   soak_instance_test.sh SOURCE-DIR
set -uo pipefail
src=$1
[ "$(id -u)" = 0 ] || { echo "skipped: runs as root"; exit 77; }
unshare --mount --net --pid --fork --mount-proc true 2>/dev/null ||
  { echo "skipped: this machine makes no namespaces"; exit 77; }
for tool in Xvfb xdpyinfo setpriv; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is missing"; exit 77; }
done

work=$(mktemp -d /tmp/soak-instance-test.XXXXXX)
work=$(realpath "$work")
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# The stand-in driver: says what it could read and write, as the instance's
# user, in the instance's namespaces.
mkdir -p "$work/build"
echo "the build's own" > "$work/build/needed.txt"
cat > "$work/build/driver" <<'EOF'
#!/bin/sh
dir=$1 build=$2
{
  echo ran
  [ "$(cat "$build/needed.txt" 2>/dev/null)" = "the build's own" ] && echo "read the build"
  echo x > "$dir/own.txt" 2>/dev/null && echo "wrote its folder"
  echo x > "$build/written.txt" 2>/dev/null && echo "wrote the build"
  echo x > /tmp/t.txt 2>/dev/null && echo "wrote /tmp"
} > "$dir/driver.log"
EOF
chmod 755 "$work/build/driver"

# A world where `mount` leaves the output folder writable: root can write
# into it, so the isolation check must fail.
mkdir -p "$work/leaky"
real_mount=$(command -v mount)
cat > "$work/leaky/mount" <<EOF
#!/bin/sh
case "\$*" in "-o remount,ro $work/out-leaky"|"-o remount,bind,ro $work/out-leaky") exit 0 ;; esac
exec $real_mount "\$@"
EOF
chmod 755 "$work/leaky/mount"

run() {  # OUT PATH-PREFIX
  local out=$1 dir=$1/seed-1
  mkdir -p "$dir"
  PATH="$2$PATH" unshare --mount --net --pid --fork --mount-proc \
    bash "$src/tools/soak_instance" "$dir" 299991 "$work/build" "$work/leaky" -- \
    "$work/build/driver" "$dir" "$work/build" >"$out.stdout" 2>&1
}

# Under /tmp, as a clone there: it runs, and the folders it needs are there.
run "$work/out" ""
rc=$?
dir=$work/out/seed-1
[ "$rc" = 0 ] || fail "the instance under /tmp ended with $rc: $(cat "$work/out.stdout")"
grep -qx isolated "$dir/isolation.log" 2>/dev/null || fail "isolation.log does not say isolated"
for line in ran "read the build" "wrote its folder" "wrote /tmp"; do
  grep -qx "$line" "$dir/driver.log" 2>/dev/null || fail "the driver did not say \"$line\""
done
grep -qx "wrote the build" "$dir/driver.log" 2>/dev/null && fail "the driver wrote into the build"
[ -e "$work/build/written.txt" ] && fail "the build holds the driver's file"
[ -e "$dir/tmp/t.txt" ] || fail "/tmp was not the instance's tmp/"

# One write outside the folder succeeds: it refuses to run.
run "$work/out-leaky" "$work/leaky:"
rc=$?
dir=$work/out-leaky/seed-1
[ "$rc" != 0 ] || fail "the instance ran where root could write into its output folder"
[ -e "$dir/driver.log" ] && fail "the driver ran where root could write into its output folder"
grep -qx "FAILED: root wrote into $work/out-leaky" "$dir/isolation.log" 2>/dev/null ||
  fail "isolation.log does not name the write: $(cat "$dir/isolation.log" 2>/dev/null)"
grep -qx isolated "$dir/isolation.log" 2>/dev/null && fail "isolation.log says isolated"
grep -q "is not isolated" "$work/out-leaky.stdout" || fail "it did not say why it did not run"

[ "$failures" = 0 ] && echo "passed"
exit $((failures > 0))
