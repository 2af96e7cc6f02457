// Feeds arbitrary text to the readers of a plug-in's configuration: the seed,
// the clock and the parameter list. Whatever is accepted reads back the same
// from the text written for it; whatever is refused has a message.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "ParameterRules.h"
#include "PluginConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  // Leading zeros are allowed, so compare the number, not the text.
  std::uint32_t seed = 0;
  if (ParseSeedText(text, seed)) {
    std::uint32_t again = 0;
    if (!ParseSeedText(std::to_string(seed), again) || again != seed) std::abort();
  }

  CClockSetting clock;
  if (ParseClockText(text, clock)) {
    CClockSetting again;
    if (!ParseClockText(ClockText(clock), again) || again.Kind != clock.Kind ||
        (clock.Kind == EClockKind::Simulated && again.Epoch != clock.Epoch))
      std::abort();
  }

  std::vector<CParameterSetting> settings;
  std::string message;
  if (ParseParameterList(text, settings, message)) {
    std::vector<CParameterSetting> again;
    if (!ParseParameterList(FormatParameterList(settings), again, message)) std::abort();
    if (again.size() != settings.size()) std::abort();
    for (std::size_t i = 0; i < settings.size(); ++i)
      if (again[i].Name != settings[i].Name || !(again[i].Value == settings[i].Value)) std::abort();
  } else if (message.empty()) {
    std::abort();
  }
  return 0;
}
