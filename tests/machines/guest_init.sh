#!/bin/sh
# The machine lab's init: pid 1 of every guest, from the initramfs that
# tests/machines/machine_lab.py builds. It loads the drivers the machine's
# row names, waits for the row's disks and adapters, brings the adapters up
# (but those the row keeps down), then reads the machine: first as the
# kernel shows it (sysfs, as root), then through kelvo-id, the WMI probe, the
# CPUID probe (on x86) and systemd-detect-virt, as the row's user. Every reading is a
# section on the console,
#     @@lab begin NAME
#     ...
#     @@lab end NAME STATUS
# and the last line is "@@lab done"; the host checks them (a guest that
# never says "done" has failed). Then it powers the machine off.
#
# The row's settings come on the kernel command line:
#   lab.modules=a,b,c     drivers to load, in this order (modprobe names)
#   lab.block=N           block devices to wait for (disks and optical
#                         drives; loop and RAM disks aside)
#   lab.adapters=N        network interfaces to wait for, loopback aside
#   lab.down=MAC,MAC      adapters left down (lower-case addresses)
#   lab.user=root|user|userns
#                         who reads the machine: root; the unprivileged user
#                         "lab" (uid 1000); or that user in a user
#                         namespace of its own, mapped to root there
#   lab.wait=S            seconds to wait for the devices (default 40)
/bin/busybox mkdir -p /proc /sys /dev /tmp /run
/bin/busybox mount -t proc proc /proc
/bin/busybox mount -t sysfs sysfs /sys
/bin/busybox mount -t devtmpfs devtmpfs /dev
/bin/busybox --install -s /bin
export PATH=/bin:/sbin:/opt/kelvo/bin:/opt/lab/bin

begin() { echo "@@lab begin $1"; }
end() { echo "@@lab end $1 $2"; }
# section NAME COMMAND...: the command's output and status as a section.
section() {
  name=$1
  shift
  begin "$name"
  "$@" 2>&1
  end "$name" $?
}
finish() {
  echo "@@lab done"
  sync
  poweroff -f
  sleep 5
  echo "@@lab poweroff failed"
}

modules=
block=0
adapters=0
down=
user=root
wait_seconds=40
for word in $(cat /proc/cmdline); do
  case "$word" in
    lab.modules=*) modules=$(echo "${word#*=}" | tr ',' ' ') ;;
    lab.block=*) block=${word#*=} ;;
    lab.adapters=*) adapters=${word#*=} ;;
    lab.down=*) down=$(echo "${word#*=}" | tr ',' ' ') ;;
    lab.user=*) user=${word#*=} ;;
    lab.wait=*) wait_seconds=${word#*=} ;;
  esac
done

# The kernel's messages would cut through the sections: from here on they
# go to the kernel's log alone, which the last section shows.
dmesg -n 1
echo "@@lab init"
begin kernel
uname -r
end kernel 0

begin modules
status=0
for module in $modules; do
  if modprobe "$module"; then echo "$module loaded"; else echo "$module failed"; status=1; fi
done
end modules $status

block_devices() {
  count=0
  for device in /sys/block/*; do
    [ -e "$device" ] || continue
    case "${device##*/}" in loop* | ram* | zram*) continue ;; esac
    count=$((count + 1))
  done
  echo $count
}
network_adapters() {
  count=0
  for interface in /sys/class/net/*; do
    [ "${interface##*/}" = lo ] || count=$((count + 1))
  done
  echo $count
}
# Waits in steps of a tenth of a second; TCG's timers keep real time.
begin devices
waited=0
while [ "$(block_devices)" -lt "$block" ] || [ "$(network_adapters)" -lt "$adapters" ]; do
  if [ "$waited" -ge $((wait_seconds * 10)) ]; then break; fi
  sleep 0.1
  waited=$((waited + 1))
done
echo "block devices $(block_devices) of $block, adapters $(network_adapters) of $adapters, after ${waited}00 ms"
if [ "$(block_devices)" -lt "$block" ] || [ "$(network_adapters)" -lt "$adapters" ]; then
  end devices 1
else
  end devices 0
fi
begin adapters-up
status=0
for interface in /sys/class/net/*; do
  name=${interface##*/}
  [ "$name" = lo ] && continue
  address=$(cat "$interface/address")
  case " $down " in
    *" $address "*) echo "$name ($address) left down" ;;
    *) ip link set "$name" up || status=1 ;;
  esac
done
end adapters-up $status

# What the kernel shows, read as root: each attribute as a line
# "path=value" (without its NUL bytes), binary pages in hexadecimal; an
# attribute that is there but cannot be read as "path!error".
show() {
  for file in "$@"; do
    [ -f "$file" ] || continue
    if cat "$file" >/tmp/attribute 2>/tmp/read-error; then
      printf '%s=%s\n' "$file" "$(tr -d '\000' </tmp/attribute)"
    else
      printf '%s!%s\n' "$file" "$(cat /tmp/read-error)"
    fi
  done
}
begin sysfs-net
for interface in /sys/class/net/*; do
  [ "${interface##*/}" = lo ] && continue
  show "$interface/ifindex" "$interface/type" "$interface/address" "$interface/addr_assign_type" "$interface/flags" \
    "$interface/operstate"
  [ -e "$interface/device/driver" ] && echo "$interface/driver=$(basename "$(readlink "$interface/device/driver")")"
done
end sysfs-net 0
begin sysfs-block
for disk in /sys/block/*; do
  show "$disk/serial" "$disk/wwid" "$disk/dev" "$disk/hidden" "$disk/device/type" "$disk/device/vendor" "$disk/device/model" \
    "$disk/device/rev" "$disk/device/serial" "$disk/device/wwid" "$disk/device/firmware_rev"
  echo "$disk/path=$(readlink -f "$disk/device")"
  for page in "$disk/device/vpd_pg80" "$disk/device/vpd_pg83"; do
    [ -f "$page" ] && echo "$page=$(xxd -p "$page" | tr -d '\n')"
  done
done
end sysfs-block 0
begin sysfs-cpu
for cpu in /sys/devices/system/cpu/cpu[0-9]*; do
  show "$cpu/topology/physical_package_id" "$cpu/topology/package_cpus_list" "$cpu/regs/identification/midr_el1"
done
grep -E '^(processor|vendor_id|model name|physical id|CPU implementer)' /proc/cpuinfo |
  sed 's/[[:space:]]*:[[:space:]]*/=/'
end sysfs-cpu 0
begin sysfs-dmi
if [ -d /sys/class/dmi/id ]; then
  for name in sys_vendor product_name product_version product_uuid product_serial board_vendor board_name \
    bios_vendor bios_version; do
    show /sys/class/dmi/id/$name
  done
else
  echo "no /sys/class/dmi/id" >&2
fi
end sysfs-dmi 0

# The readers, as the row's user.
as_user() {
  case "$user" in
    root) "$@" ;;
    user) su -s /bin/sh -c 'exec "$@"' -- lab sh "$@" ;;
    userns) su -s /bin/sh -c 'exec "$@"' -- lab sh unshare --user --map-root-user "$@" ;;
    *) echo "unknown lab.user $user"; return 125 ;;
  esac
}
# A reader's output without its standard error, which goes to the section
# of its own after it.
read_as_user() {
  name=$1
  shift
  begin "$name"
  as_user "$@" 2>/tmp/stderr
  end "$name" $?
  begin "$name-stderr"
  cat /tmp/stderr
  end "$name-stderr" 0
}
cd /tmp
section id as_user id
read_as_user kelvo-id kelvo-id --all --json --decode
read_as_user fingerprint kelvo-id --fingerprint --key-file /etc/lab/fingerprint.key
read_as_user wmi-disks wmi-class-probe Win32_DiskDrive Index PNPDeviceID SerialNumber InterfaceType Model
read_as_user wmi-product wmi-class-probe Win32_ComputerSystemProduct UUID Name Vendor Version
read_as_user wmi-system wmi-class-probe Win32_ComputerSystem Manufacturer Model
read_as_user wmi-board wmi-class-probe Win32_BaseBoard Manufacturer Product
read_as_user wmi-bios wmi-class-probe Win32_BIOS Manufacturer SMBIOSBIOSVersion SerialNumber Version
read_as_user wmi-processors wmi-class-probe Win32_Processor DeviceID ProcessorId Manufacturer Name
# CPUID's probe where the processor has CPUID (x86); elsewhere sysfs above.
if [ -x /opt/lab/bin/cpuid-probe ]; then read_as_user cpuid cpuid-probe; fi
read_as_user detect-virt-vm systemd-detect-virt --vm
read_as_user detect-virt-container systemd-detect-virt --container
read_as_user detect-virt-private-users systemd-detect-virt --private-users
section kernel-log dmesg
finish
