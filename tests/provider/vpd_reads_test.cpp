// The SCSI VPD pages are the one read of a disk's facts that the disk's own
// state could hold up, so they are asked for only of a disk behind SCSI,
// and only when the facts need them: vpd_pg89 of an ATA disk for its whole
// model, vpd_pg80 when no source before it gave a serial. Each row gives a
// disk no text at all (so every source of a serial is tried in turn) and
// checks which pages the facts asked for.
#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>

#include "platform/provider/disk_facts.h"

namespace {

using kelvo_com::DiskText;

struct VpdRow {
    const char* bus;
    const char* name;
    const char* devicePath;
    const char* vendor;  // device/vendor; null for none
    bool asksPage80;
    bool asksPage89;
};

// A row by its bus: printed byte by byte, its padding would be read unset.
void PrintTo(const VpdRow& row, std::ostream* out) { *out << row.bus; }

class VpdReads : public ::testing::TestWithParam<VpdRow> {};

TEST_P(VpdReads, AreMadeOnlyWhereTheBusHasThePages) {
    const VpdRow& row = GetParam();
    std::set<DiskText> asked;
    const kelvo_com::DiskTextSource source = [&](DiskText which) -> std::optional<std::string> {
        asked.insert(which);
        if (which == DiskText::DeviceVendor && row.vendor != nullptr) return std::string(row.vendor);
        return std::nullopt;
    };
    kelvo_com::DiskFactsFromTexts(row.name, row.devicePath, source);
    EXPECT_EQ(row.asksPage80, asked.count(DiskText::VpdPage80) == 1) << "vpd_pg80";
    EXPECT_EQ(row.asksPage89, asked.count(DiskText::VpdPage89) == 1) << "vpd_pg89";
}

INSTANTIATE_TEST_SUITE_P(
    EveryBus, VpdReads,
    ::testing::Values(
        VpdRow{"SATA", "sda", "sys/devices/pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0", "ATA", true, true},
        VpdRow{"SAS", "sdb", "sys/devices/pci0000:00/0000:00:03.0/host2/target2:0:1/2:0:1:0", "SEAGATE", true, false},
        VpdRow{"USB", "sdc", "sys/devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0",
               "SanDisk", true, false},
        VpdRow{"NVMe", "nvme0n1", "sys/devices/pci0000:00/0000:00:04.0/nvme/nvme0", nullptr, false, false},
        VpdRow{"virtio-blk", "vda", "sys/devices/pci0000:00/0000:00:02.0/virtio1", nullptr, false, false},
        VpdRow{"SD", "mmcblk0", "sys/devices/platform/fe340000.mmc/mmc_host/mmc0/mmc0:aaaa", nullptr, false, false},
        VpdRow{"Xen", "xvda", "sys/devices/vbd-51712", nullptr, false, false}),
    [](const ::testing::TestParamInfo<VpdRow>& info) {
        std::string name = info.param.bus;
        for (char& c : name) {
            if (c == '-') c = '_';
        }
        return name;
    });

}  // namespace
