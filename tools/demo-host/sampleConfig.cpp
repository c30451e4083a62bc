#include "sampleConfig.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>

#include "TAVKey70.h"

namespace demo {

namespace {

constexpr std::size_t kFileSize = 4096;

struct SampleRecord {
  const char *kind, *server, *database, *login, *password;
};
struct SampleSlot {
  int slot;
  const char* name;
  bool inUse;
};

constexpr SampleRecord kRecords[] = {
    {"MSS Microsoft SQL Server", "POS-SERVER", "TAVPOS", "pos", "pos123"},
    {"MSS Microsoft SQL Server", "BACKUP-SRV", "TAVPOS_BAK", "backup", "bak456"},
};
constexpr SampleSlot kSlots[] = {
    {1, "tavcard.dll", true},
    {2, "tavkprn.dll", true},
    {4, "tavbill.dll", false},  // named but switched off: ReadDriver gives ""
    {5, "tavdrawer.dll", true},
    {12, "tavscale.dll", true},  // a slot the dialog does not show
};

using Image = std::array<char, kFileSize>;

// A text field: the text, then one zero byte when it is shorter than the field.
void PutText(Image& image, std::size_t offset, std::size_t width, const char* text) {
  const std::size_t n = std::min(std::strlen(text), width);
  std::memcpy(image.data() + offset, text, n);
  if (n < width) image[offset + n] = 0;
}

}  // namespace

bool WriteSampleConfig(const std::string& path) {
  Image image{};
  std::memcpy(image.data(), "8000", 4);
  for (int r = 1; r <= 2; ++r) {
    const std::size_t base = 512 + 512 * r;
    const SampleRecord& rec = kRecords[r - 1];
    PutText(image, base, 32, rec.kind);
    // EncryptPwd's result lives in the library's buffer until the next call: copy at once.
    const char* const plain[] = {rec.server, rec.database, rec.login, rec.password};
    for (int f = 0; f < 4; ++f) PutText(image, base + 32 + 32 * f, 32, EncryptPwd(plain[f]));
  }
  for (const SampleSlot& s : kSlots) {
    const std::size_t base = 2016 + 32 * s.slot;
    PutText(image, base, 28, s.name);
    const std::int32_t flag = s.inUse ? -1 : 0;
    std::memcpy(image.data() + base + 28, &flag, 4);
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(image.data(), image.size());
  return static_cast<bool>(out);
}

}  // namespace demo
