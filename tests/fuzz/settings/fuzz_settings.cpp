// Any bytes as the configuration file, any BBS number: the loader gives
// settings or a message, and never reads or writes outside its buffers.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "patrol/messages.h"
#include "patrol/settings.h"

using namespace patrol;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool ready = [] {
    char dir[] = "/tmp/fuzz_settings.XXXXXX";
    if (mkdtemp(dir) == nullptr || chdir(dir) != 0) std::abort();
    return true;
  }();
  (void)ready;
  if (size < 2) return 0;
  // The first two bytes choose the board; the rest is the file.
  short bbs_number = static_cast<short>(data[0] | (data[1] << 8));
  // OUTDIR creates directories: keep them inside the scratch directory by
  // taking every separator out of a file that sets it.
  std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);
  if (text.find("OUTDIR") != std::string::npos)
    for (char& c : text)
      if (c == '\\' || c == '/' || c == ':') c = '_';
  FILE* f = std::fopen("webpatrol.INI", "wb");
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);

  settings_path_found = false;
  colours_pending = true;
  clear_message_colours();
  if (load_settings("\\fuzz\\webpatrol", ".INI", bbs_number) == 0) {
    // A loaded board has what the patrol relies on.
    if (bbs_settings.url == nullptr || bbs_settings.maxno_key == nullptr ||
        bbs_settings.request_url == nullptr)
      std::abort();
  }
  if (std::strlen(bbs_settings.outdir) > 80 || std::strlen(bbs_settings.prefix) > 4) std::abort();
  clear_bbs_settings();
  return 0;
}
