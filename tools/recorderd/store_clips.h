// The recorder's own clip copies: the whole clip file of one part built from
// a bank store, as the program's local copy builds it through its core. The
// items come from the store as the core hands them to a clip copy
// (searchcore::store::ClipItems), the three streams are merged, converted and
// written with the program's clip builder (clipbuild), in the same two
// passes: a measuring pass that sizes the file and finds where a part over
// the program's free bytes must end, then the writing pass into the file
// made at that size behind the player program.
#pragma once

#include <mutex>
#include <string>

#include "searchcore/net/recorder_link.h"

class StoreClipBuilder : public searchcore::net::ClipBuilder {
 public:
  // A part never grows past this, whatever the program's free bytes.
  static constexpr std::uint64_t kPartLimit = 2042ull << 20;
  // Bytes the program's drive keeps free beside the clip.
  static constexpr std::uint64_t kKeepFree = 6ull << 20;

  // `playerPath`: the player program put at the head of every clip;
  // `workFolder`: where the file is made before it is sent (both paths of
  // the machine's drives). The folder is made when it is missing. `log`
  // gets a line for each part that could not be built.
  StoreClipBuilder(std::string playerPath, std::string workFolder, void (*log)(const std::string&) = nullptr);

  searchcore::net::ClipPart Build(const searchcore::store::BankStore& store,
                                  const searchcore::net::ClipJob& job) override;

 private:
  std::string player_, folder_;
  void (*log_)(const std::string&);
  std::mutex mutex_;  // one build at a time: the storage library's pools are shared
  unsigned serial_ = 0;
};
