#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "printer/Paper.h"

namespace zqrp::printer {

// What the decoders of byte command languages share: the bytes and the place reached in them,
// and the items put on the paper so far with the alignment in force.
class ByteDecoder {
 protected:
  explicit ByteDecoder(std::string_view aBytes) : fBytes(aBytes) {}

  // Answers whether aCount more bytes are there; notes a truncated command otherwise.
  bool Need(std::size_t aCount, const std::string& aCommand) {
    if (fPos + aCount <= fBytes.size()) return true;
    Note("truncated " + aCommand);
    fPos = fBytes.size();
    return false;
  }
  unsigned char Next() { return static_cast<unsigned char>(fBytes[fPos++]); }

  void Add(PaperItem aItem) {
    aItem.align = fAlign;
    fItems.push_back(std::move(aItem));
  }
  void Note(std::string aText) {
    PaperItem item;
    item.kind = PaperItem::Kind::kNote;
    item.text = std::move(aText);
    Add(std::move(item));
  }
  void Event(PaperItem::Kind aKind) {
    PaperItem item;
    item.kind = aKind;
    Add(std::move(item));
  }

  std::string_view fBytes;
  std::size_t fPos = 0;
  std::vector<PaperItem> fItems;
  PaperAlign fAlign = PaperAlign::kLeft;
};

}  // namespace zqrp::printer
