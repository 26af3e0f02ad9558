// Descriptions of score text items as the walkers hand them to their text hook: which kind of
// text an item is, the item itself, and for texts the walker makes up (the bar count of a
// multi-bar rest) the text. The NIFF and MusicXML writers read what they need from the item.
#pragma once

#include <cstdint>
#include <string>

#include "platform/text/tchar.h"
#include "score/objects/item_decoders.h"

class CNiffDescription {
 public:
  virtual ~CNiffDescription() = default;
};

// Text kinds a walker gives descriptions for (byte 0 >> 3 of a text item); a chord item gives a
// guitar chord (its symbol) or a guitar grid (its diagram).
enum class TextDescriptionKind : uint8_t {
  kMisc,
  kLyric,
  kRehearsal,
  kTitle,
  kComposer,
  kLyricist,
  kCopyright,
  kGeneral,
  kPageNumber,
  kDynamic,
  kTechnique,
  kMetronome,
  kSubtitle,
  kGuitarChord,
  kGuitarGrid,
  kLabel,
};

class CNiffDescriptionText : public CNiffDescription {
 public:
  explicit CNiffDescriptionText(TextDescriptionKind kind) : kind_(kind) {}
  // Reads the description from its item. `context` is the walker's text context.
  virtual void Read(const uint8_t* item, void* context, int flag) { item_ = item; }
  TextDescriptionKind Kind() const { return kind_; }
  const uint8_t* Item() const { return item_; }
  const std::u16string& Text() const { return text_; }

 protected:
  std::u16string text_;

 private:
  TextDescriptionKind kind_;
  const uint8_t* item_ = nullptr;
};

// A text made by the walker.
class CNiffDescriptionTextLabel : public CNiffDescriptionText {
 public:
  CNiffDescriptionTextLabel() : CNiffDescriptionText(TextDescriptionKind::kLabel) {}
  void SetText(const std::u16string& text, int stringOffset) {
    text_ = text;
    stringOffset_ = stringOffset;
  }
  int StringOffset() const { return stringOffset_; }

 private:
  int stringOffset_ = 0;
};

// The text kind of a text item's sub-kind, false for sub-kinds that get no description.
bool TextDescriptionKindOf(int subKind, TextDescriptionKind* kind);

class CNiffDescriptionHairpin : public CNiffDescription {
 public:
  // `kind`: 2 crescendo, 1 diminuendo.
  CNiffDescriptionHairpin(const uint8_t* item, int kind) : kind_(kind), codes_(DecodeHairpin(item)) {}
  int Kind() const { return kind_; }
  const HairpinCodes& Codes() const { return codes_; }
  CBeatCounter Length() const { return CBeatCounter(1, 1); }

 private:
  int kind_;
  HairpinCodes codes_;
};
