// The PNPDeviceID made from a disk's facts alone, whatever bytes the facts
// hold: the facts as sysfs and udev texts of any bytes would give them.
#include <cstddef>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "platform/provider/disk_facts.h"
#include "platform/provider/disk_pnp_device_id.h"

namespace kelvo_test {
namespace {

using kelvo_com::DiskBus;
using kelvo_com::DiskFacts;
using kelvo_com::DiskText;

// At most 199 characters, all printable ASCII without blanks, a backslash
// only after the enumerator and before the instance, the card's numbers in
// their fields' widths, and the instance not empty.
void ExpectWindowsShape(const std::string& id) {
    EXPECT_LE(id.size(), kelvo_com::kMaxPnpDeviceIdLength) << id;
    for (char c : id) {
        EXPECT_TRUE(c > 0x20 && c < 0x7F) << "character " << static_cast<int>(static_cast<unsigned char>(c)) << " in "
                                          << id;
    }
    static const std::regex shape(
        R"((SCSI\\DISK&VEN_[^\\]*&PROD_[^\\]*|USBSTOR\\DISK&VEN_[^\\]*&PROD_[^\\]*&REV_[^\\]*)"
        R"(|SD\\VID_([0-9A-F]{2})?&OID_([0-9A-F]{4})?&PID_[^\\]{0,6}&REV_([0-9A-F]\.[0-9A-F])?)\\[^\\]+)");
    EXPECT_TRUE(std::regex_match(id, shape)) << id;
}

std::string AllBytes() {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
    return bytes;
}

// Every text field holds every byte, and a serial far past the bound: the
// fields lose what Windows does not allow, the serial gives way at its end.
TEST(DiskPnpDeviceId, KeepsItsShapeAndBoundForAnyBytes) {
    const std::string bytes = AllBytes();
    std::string longSerial;
    while (longSerial.size() < 4096) longSerial += bytes;
    for (DiskBus bus : {DiskBus::Ata, DiskBus::Scsi, DiskBus::Nvme, DiskBus::Virtio, DiskBus::Usb, DiskBus::Mmc,
                        DiskBus::Other}) {
        DiskFacts facts;
        facts.bus = bus;
        facts.vendor = bytes;
        facts.model = "\\\\" + bytes;
        facts.revision = bytes;
        facts.devicePath = bytes;
        facts.cardManufacturer = ~0ull;
        facts.cardOem = ~0ull;
        facts.cardHardwareRevision = 0x10;
        facts.cardFirmwareRevision = ~0ull;
        for (const std::optional<std::string>& serial :
             {std::optional<std::string>(longSerial), std::optional<std::string>(std::string("\x01\x02\t  ", 5)),
              std::optional<std::string>()}) {
            facts.serial = serial;
            facts.wwid = serial ? std::nullopt : std::optional<std::string>(bytes);
            const std::string id = kelvo_com::DiskPnpDeviceId(facts);
            SCOPED_TRACE(id);
            ExpectWindowsShape(id);
        }
    }
}

// The texts of one disk drawn at random, any bytes, any length: what the
// facts code makes of them always gives an identifier of Windows' shape.
TEST(DiskPnpDeviceId, KeepsItsShapeForTextsOfRandomBytes) {
    std::mt19937 random(20240519);
    const char* const names[] = {"sda", "nvme0n1", "mmcblk0", "vda", "xvda", "sdaa"};
    const char* const paths[] = {
        "sys/devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:3",
        "sys/devices/pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0",
        "sys/devices/platform/fe340000.mmc/mmc_host/mmc0/mmc0:aaaa",
        "sys/devices/pci0000:00/0000:00:02.0/virtio1",
        "sys/devices/vbd-51712",
        "",
    };
    const auto text = [&random]() -> std::optional<std::string> {
        const unsigned kind = random() % 8;
        if (kind == 0) return std::nullopt;
        std::size_t length = random() % 80;
        if (kind == 1) length = 4000 + random() % 2000;
        std::string bytes;
        for (std::size_t i = 0; i < length; ++i) {
            // Bytes of every kind, with the ones parsers look for more often.
            const unsigned pick = random() % 4;
            bytes.push_back(pick == 0 ? "\\x:\n E=&_"[random() % 10] : static_cast<char>(random() % 256));
        }
        if (kind == 2) bytes = "E:ID_SERIAL_SHORT=" + bytes + "\nE:ID_MODEL_ENC=" + bytes;
        if (kind == 3 && length >= 4) bytes[1] = static_cast<char>(random() % 2 == 0 ? 0x80 : 0x89);
        return bytes;
    };
    for (int round = 0; round < 400; ++round) {
        std::map<DiskText, std::optional<std::string>> texts;
        const auto source = [&](DiskText which) {
            auto found = texts.find(which);
            if (found == texts.end()) found = texts.emplace(which, text()).first;
            return found->second;
        };
        const DiskFacts facts =
            kelvo_com::DiskFactsFromTexts(names[random() % 6], paths[random() % 6], source);
        const std::string id = kelvo_com::DiskPnpDeviceId(facts);
        SCOPED_TRACE("round " + std::to_string(round));
        ExpectWindowsShape(id);
    }
}

// A number wider than its field keeps its lowest digits, so that the form
// keeps its widths: the card register's fields, and each part of the SCSI
// address (a byte on Windows; Linux counts targets and LUNs far past 255).
TEST(DiskPnpDeviceId, WritesEachNumberInItsFieldsWidth) {
    DiskFacts card;
    card.bus = DiskBus::Mmc;
    card.model = "SD32G";
    card.serial = "0x1234abcd";
    card.cardManufacturer = 0x5344;
    card.cardOem = 0x123456;
    card.cardHardwareRevision = 0x18;
    card.cardFirmwareRevision = 0x2A;
    EXPECT_EQ(kelvo_com::DiskPnpDeviceId(card), "SD\\VID_44&OID_3456&PID_SD32G&REV_8.A\\0X1234ABCD");

    DiskFacts disk;
    disk.bus = DiskBus::Scsi;
    disk.vendor = "SEAGATE";
    disk.model = "ST4000NM0023";
    disk.devicePath = "sys/devices/pci0000:00/0000:00:10.0/host2/target2:1:300/2:1:300:16385";
    disk.scsiAddress = kelvo_com::ScsiAddress{2, 1, 300, 16385};
    const std::string id = kelvo_com::DiskPnpDeviceId(disk);
    EXPECT_TRUE(std::regex_match(id, std::regex(R"(SCSI\\DISK&VEN_SEAGATE&PROD_ST4000NM0023\\4&[0-9A-F]{8}&0&012C01)")))
        << id;
}

// A serial cut to the bound keeps its start; the fields before it stay
// whole.
TEST(DiskPnpDeviceId, CutsOnlyTheSerialAtItsEnd) {
    DiskFacts facts;
    facts.bus = DiskBus::Scsi;
    facts.vendor = "SEAGATE";
    facts.model = "ST4000NM0023";
    facts.serial = std::string(300, 'z');
    const std::string prefix = "SCSI\\DISK&VEN_SEAGATE&PROD_ST4000NM0023\\";
    EXPECT_EQ(kelvo_com::DiskPnpDeviceId(facts), prefix + std::string(199 - prefix.size(), 'Z'));
    facts.serial = std::string(199 - prefix.size(), 'y');
    EXPECT_EQ(kelvo_com::DiskPnpDeviceId(facts), prefix + std::string(199 - prefix.size(), 'Y'));
}

}  // namespace
}  // namespace kelvo_test
