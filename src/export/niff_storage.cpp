// The NIFF storage: a RIFX form built in memory with its lists, chunks, tags and string table.
#include "export/niff_storage.h"

#include <limits>
#include <memory>
#include <utility>

namespace {

// Builds the whole file as big-endian bytes in memory and writes it out in one go at the end,
// because list and chunk sizes precede their content and have to be filled in later. The calls
// share one current storage: create it, open the form, nest lists inside it, store chunks with
// their tags, end the lists in reverse order, then finish and free. Starting a chunk or list, or
// ending a list, closes the chunk before it. Calls made out of order return false and add no
// bytes.
constexpr uint64_t kLargestSize = std::numeric_limits<uint32_t>::max();

struct NiffStorage {
  FILE* file = nullptr;
  std::vector<uint8_t> bytes;
  // Positions are indexes rather than pointers, so they stay valid when the byte vector grows and
  // reallocates. The innermost list is last.
  std::vector<std::size_t> openLists;  // where each open list's size field is
  std::size_t chunk = 0;               // the size field of the chunk tags go to; 0: none
  bool chunkOpen = false;
  bool stringTable = false;  // the chunk open is "stbl"
  bool failed = false;       // a size did not fit: the form cannot be written
};

// Null between exports; the store calls then return false.
std::unique_ptr<NiffStorage> g_storage;

// Most significant byte first, so a code's four letters appear in the file in reading order.
void PutCode(std::vector<uint8_t>& out, NiffCode code) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(code >> shift));
}

// Overwrites four bytes reserved earlier at `at`; it never lengthens the buffer.
void PutSize(std::vector<uint8_t>& out, std::size_t at, uint64_t size) {
  for (int i = 0; i < 4; ++i)
    out[at + static_cast<std::size_t>(i)] = static_cast<uint8_t>(size >> (24 - 8 * i));
}

// Closes the chunk tags were going to: its size is known now.
void CloseChunk(NiffStorage& s) {
  if (!s.chunkOpen) return;
  // The 4 is the size field itself, which the size leaves out.
  const uint64_t size = s.bytes.size() - s.chunk - 4;
  if (size > kLargestSize) s.failed = true;
  PutSize(s.bytes, s.chunk, size);
  // The padding byte keeps the next chunk on an even offset and is not counted in the size. A
  // "keys" chunk with one data byte records size 1 but takes 10 bytes: code 4, size 4, data 1,
  // padding 1.
  if (size % 2 != 0) s.bytes.push_back(0);
  s.chunkOpen = false;
  s.stringTable = false;
}

bool StartList(NiffCode kind, NiffCode type) {
  if (!g_storage) return false;
  NiffStorage& s = *g_storage;
  // The form opens the file, once; every other list lies inside it.
  if (kind == NiffCodeOf("RIFX") ? !s.bytes.empty() : s.openLists.empty()) return false;
  // Must come before the list's code is appended, or the previous chunk's size would take in the
  // list header.
  CloseChunk(s);
  PutCode(s.bytes, kind);
  s.openLists.push_back(s.bytes.size());
  s.bytes.insert(s.bytes.end(), 4, 0);
  PutCode(s.bytes, type);
  return true;
}

// Ends the innermost list, provided its type is the one given; a mismatch changes nothing. A size
// that does not fit still returns true here and makes `NIFFIOStorageFinish` fail.
bool EndList(NiffCode type) {
  if (!g_storage || g_storage->openLists.empty()) return false;
  NiffStorage& s = *g_storage;
  const std::size_t at = s.openLists.back();
  uint32_t open = 0;
  // The type code sits right after the four-byte size field, hence `at + 4`.
  for (int i = 0; i < 4; ++i) open = (open << 8) | s.bytes[at + 4 + static_cast<std::size_t>(i)];
  if (open != type) return false;  // the list open is another one
  // Closing first adds any padding byte, which the list's size has to include.
  CloseChunk(s);
  const uint64_t size = s.bytes.size() - at - 4;
  if (size > kLargestSize) s.failed = true;
  PutSize(s.bytes, at, size);
  s.openLists.pop_back();
  return true;
}

bool InsideForm() { return g_storage && !g_storage->openLists.empty(); }

}  // namespace

// ---- Fields ----

NiffFields& NiffFields::Byte(int value) {
  bytes_.push_back(static_cast<uint8_t>(value));
  return *this;
}

// Two bytes, high byte first; negatives go out in two's complement, so -1 becomes FF FF and 100
// becomes 00 64.
NiffFields& NiffFields::Short(int value) {
  bytes_.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> 8));
  bytes_.push_back(static_cast<uint8_t>(value));
  return *this;
}

NiffFields& NiffFields::Long(int64_t value) {
  const auto v = static_cast<uint32_t>(value);
  for (int shift = 24; shift >= 0; shift -= 8) bytes_.push_back(static_cast<uint8_t>(v >> shift));
  return *this;
}

// The low half of `packed` is written first: 0x00040001 gives 00 01 00 04.
NiffFields& NiffFields::Rational(uint32_t packed) {
  Short(static_cast<int>(packed & 0xFFFF));
  return Short(static_cast<int>(packed >> 16));
}

NiffFields& NiffFields::Code(NiffCode code) {
  PutCode(bytes_, code);
  return *this;
}

// Fills exactly `size` bytes: longer text is cut, without a terminating zero, and shorter text is
// padded with zeros.
NiffFields& NiffFields::Text(const std::string& text, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i)
    bytes_.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
  return *this;
}

// ---- The storage ----

bool NIFFIOStorageNewSTDC(FILE* file) {
  // A null file leaves the current storage untouched; otherwise a new one replaces it and its
  // unsaved bytes are dropped.
  if (file == nullptr) return false;
  g_storage = std::make_unique<NiffStorage>();
  g_storage->file = file;
  return true;
}

// Refuses while a list is open, after a size overflow or when nothing was stored. It neither
// closes the file nor frees the storage.
bool NIFFIOStorageFinish() {
  if (!g_storage) return false;
  NiffStorage& s = *g_storage;
  if (!s.openLists.empty() || s.failed || s.bytes.empty()) return false;
  return std::fwrite(s.bytes.data(), 1, s.bytes.size(), s.file) == s.bytes.size();
}

void NIFFIOStorageFree() { g_storage.reset(); }

bool NIFFIOStorageIsCurrent() { return g_storage != nullptr; }

// ---- Lists ----

bool NIFFIOStoreFormNiff() { return StartList(NiffCodeOf("RIFX"), NiffCodeOf("NIFF")); }
bool NIFFIOEndForm() { return EndList(NiffCodeOf("NIFF")); }
bool NIFFIOStartSetupSection() { return StartList(NiffCodeOf("LIST"), NiffCodeOf("setp")); }
bool NIFFIOEndSetupSection() { return EndList(NiffCodeOf("setp")); }
bool NIFFIOStartParts() { return StartList(NiffCodeOf("LIST"), NiffCodeOf("prts")); }
bool NIFFIOEndParts() { return EndList(NiffCodeOf("prts")); }
bool NIFFIOStartDataSection() { return StartList(NiffCodeOf("LIST"), NiffCodeOf("data")); }
bool NIFFIOEndDataSection() { return EndList(NiffCodeOf("data")); }
bool NIFFIOStartPage() { return StartList(NiffCodeOf("LIST"), NiffCodeOf("page")); }
bool NIFFIOEndPage() { return EndList(NiffCodeOf("page")); }
bool NIFFIOStartSystem() { return StartList(NiffCodeOf("LIST"), NiffCodeOf("syst")); }
bool NIFFIOEndSystem() { return EndList(NiffCodeOf("syst")); }
bool NIFFIOStartStaff() { return StartList(NiffCodeOf("LIST"), NiffCodeOf("staf")); }
bool NIFFIOEndStaff() { return EndList(NiffCodeOf("staf")); }

// ---- Chunks and tags ----

bool NIFFIOStoreChunk(NiffCode code, const NiffFields& fields) {
  if (!InsideForm()) return false;
  NiffStorage& s = *g_storage;
  CloseChunk(s);
  PutCode(s.bytes, code);
  s.chunk = s.bytes.size();
  s.bytes.insert(s.bytes.end(), 4, 0);
  s.bytes.insert(s.bytes.end(), fields.Bytes().begin(), fields.Bytes().end());
  // The chunk stays open so that later tags join it and count towards its size.
  s.chunkOpen = true;
  return true;
}

// A tag is its number, its data length and the data, padded to an even total; the length leaves
// out the padding. Three data bytes take six bytes in all.
bool NIFFIOStoreTag(int tag, const NiffFields& fields) {
  if (!g_storage || !g_storage->chunkOpen || g_storage->stringTable) return false;
  const std::vector<uint8_t>& data = fields.Bytes();
  if (tag < 0 || tag > 255 || data.size() > 255) return false;
  std::vector<uint8_t>& out = g_storage->bytes;
  out.push_back(static_cast<uint8_t>(tag));
  out.push_back(static_cast<uint8_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
  if (data.size() % 2 != 0) out.push_back(0);
  return true;
}

namespace {

// The chunks the writers store and the length of their fixed fields.
struct CltEntry {
  const char* code;
  // -1 marks "stbl", whose content has no fixed length.
  int length;
};
constexpr CltEntry kClt[] = {
    {"nnfo", 14}, {"part", 15}, {"stbl", -1}, {"pghd", 0}, {"syhd", 0}, {"sthd", 0}, {"tmsl", 5}, {"barl", 4},
    {"rept", 3},  {"clef", 3},  {"keys", 1},  {"time", 2}, {"stem", 0}, {"note", 6}, {"rest", 6}, {"acdl", 1},
    {"augd", 0},  {"artc", 2},  {"beam", 2},  {"tie ", 0}, {"slur", 0}, {"hrpn", 1}, {"tupl", 0}, {"chrd", 4},
    {"gttb", 2},  {"gtgr", 6},  {"text", 4},  {"lyrc", 5}, {"dynm", 1},
};

NiffCode CodeOfText(const char* text) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(text[0])) << 24) |
         (static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 16) |
         (static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 8) | static_cast<uint8_t>(text[3]);
}

}  // namespace

int NiffChunkFixedLength(NiffCode code) {
  for (const CltEntry& entry : kClt)
    if (CodeOfText(entry.code) == code) return entry.length;
  // Distinct from -1, which is a listed value: -2 means the code is not in the table.
  return -2;
}

bool NIFFIOStoreDefaultCLT() {
  NiffFields fields;
  for (const CltEntry& entry : kClt) fields.Code(CodeOfText(entry.code)).Long(entry.length);
  return NIFFIOStoreChunk(NiffCodeOf("clt "), fields);
}

bool NIFFIOStoreListSetupSection() {
  NiffFields fields;
  // 8 + 1 + 1 + 2 + 2 bytes make the 14 listed for "nnfo" in `kClt`; change both together.
  fields.Text("6b", 8).Byte(2).Byte(1).Short(100).Short(-1);
  return NIFFIOStoreChunk(NiffCodeOf("nnfo"), fields);
}

// ---- The string table ----

bool NIFFIOStringTable() {
  if (!NIFFIOStoreChunk(NiffCodeOf("stbl"), NiffFields())) return false;
  // Set after the chunk is stored, since closing the previous chunk clears the flag. While it is
  // set, tags are refused.
  g_storage->stringTable = true;
  return true;
}

bool NIFFIOStoreString(const std::string& text, int32_t* offset) {
  if (!g_storage || !g_storage->stringTable) return false;
  std::vector<uint8_t>& out = g_storage->bytes;
  // Offsets count from the start of the chunk's data. If "Flute" comes first it gets 0, and the
  // next text gets 6, after five letters and the zero.
  const std::size_t at = out.size() - g_storage->chunk - 4;
  if (at > static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) return false;
  // A NUL inside the text would end it early for a reader: the text ends there.
  const std::size_t length = text.find('\0') == std::string::npos ? text.size() : text.find('\0');
  out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
  out.push_back(0);
  if (offset != nullptr) *offset = static_cast<int32_t>(at);
  return true;
}
