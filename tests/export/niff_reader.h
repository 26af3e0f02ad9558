// A NIFF file reader for the tests, written from the file format (RIFX form of type "NIFF",
// big-endian sizes, lists "LIST" with a type, chunks padded to even sizes, tags inside chunks
// after their fixed fields), not from the writer: every size is checked against its parent.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace niff_test {

struct Tag {
  int number = 0;
  std::vector<uint8_t> data;
};

struct Node {
  std::string code;  // a chunk's code, or a list's type
  bool list = false;
  std::vector<uint8_t> data;  // a chunk's fixed fields
  std::vector<Tag> tags;
  std::vector<Node> children;
};

inline uint32_t Be32(const std::vector<uint8_t>& b, std::size_t at) {
  return static_cast<uint32_t>(b[at]) << 24 | static_cast<uint32_t>(b[at + 1]) << 16 |
         static_cast<uint32_t>(b[at + 2]) << 8 | b[at + 3];
}
inline int Be16(const std::vector<uint8_t>& b, std::size_t at) {
  return static_cast<int16_t>(b[at] << 8 | b[at + 1]);
}

class Reader {
 public:
  // Reads `bytes`; `fixedLength` gives the fixed-field length of each chunk code (from the
  // file's chunk-length table once it is read: the table comes first).
  bool Read(const std::vector<uint8_t>& bytes, Node* form, std::string* error) {
    bytes_ = &bytes;
    error_.clear();
    if (bytes.size() < 12 || std::string(bytes.begin(), bytes.begin() + 4) != "RIFX")
      return Fail("not a RIFX form", error);
    const uint32_t size = Be32(bytes, 4);
    if (size + 8 != bytes.size()) return Fail("the form's size is not the file's", error);
    form->code = std::string(bytes.begin() + 8, bytes.begin() + 12);
    form->list = true;
    if (!ReadChildren(12, 8 + size, form)) return Fail(error_, error);
    return true;
  }

 private:
  bool Fail(const std::string& what, std::string* error) {
    if (error != nullptr) *error = what;
    return false;
  }

  bool ReadChildren(std::size_t at, std::size_t end, Node* parent) {
    const std::vector<uint8_t>& b = *bytes_;
    while (at < end) {
      if (at + 8 > end) return Set("a chunk header runs past its list");
      const std::string code(b.begin() + static_cast<std::ptrdiff_t>(at),
                             b.begin() + static_cast<std::ptrdiff_t>(at + 4));
      const uint32_t size = Be32(b, at + 4);
      const std::size_t body = at + 8;
      if (body + size > end) return Set("the chunk " + code + " runs past its list");
      Node node;
      if (code == "LIST") {
        if (size < 4) return Set("a list without a type");
        node.list = true;
        node.code = std::string(b.begin() + static_cast<std::ptrdiff_t>(body),
                                b.begin() + static_cast<std::ptrdiff_t>(body + 4));
        if (!ReadChildren(body + 4, body + size, &node)) return false;
      } else {
        node.code = code;
        if (!ReadChunk(body, size, &node)) return false;
      }
      parent->children.push_back(std::move(node));
      at = body + size + (size % 2);
    }
    return at == end || Set("a padding byte runs past its list");
  }

  bool ReadChunk(std::size_t body, uint32_t size, Node* node) {
    const std::vector<uint8_t>& b = *bytes_;
    if (node->code == "clt ") {
      if (size % 8 != 0) return Set("a chunk-length table of odd entries");
      for (std::size_t at = body; at < body + size; at += 8)
        fixed_[std::string(b.begin() + static_cast<std::ptrdiff_t>(at),
                           b.begin() + static_cast<std::ptrdiff_t>(at + 4))] =
            static_cast<int32_t>(Be32(b, at + 4));
      node->data.assign(b.begin() + static_cast<std::ptrdiff_t>(body),
                        b.begin() + static_cast<std::ptrdiff_t>(body + size));
      return true;
    }
    auto known = fixed_.find(node->code);
    if (known == fixed_.end()) return Set("the chunk " + node->code + " is not in the chunk-length table");
    const std::size_t fixed = known->second < 0 ? size : static_cast<std::size_t>(known->second);
    if (fixed > size) return Set("the chunk " + node->code + " is shorter than its fixed fields");
    node->data.assign(b.begin() + static_cast<std::ptrdiff_t>(body),
                      b.begin() + static_cast<std::ptrdiff_t>(body + fixed));
    for (std::size_t at = body + fixed; at < body + size;) {
      if (at + 2 > body + size) return Set("a tag header runs past its chunk");
      Tag tag;
      tag.number = b[at];
      const std::size_t length = b[at + 1];
      if (at + 2 + length > body + size) return Set("a tag runs past its chunk");
      tag.data.assign(b.begin() + static_cast<std::ptrdiff_t>(at + 2),
                      b.begin() + static_cast<std::ptrdiff_t>(at + 2 + length));
      node->tags.push_back(std::move(tag));
      at += 2 + length + (length % 2);
    }
    return true;
  }

  bool Set(const std::string& what) {
    error_ = what;
    return false;
  }

  const std::vector<uint8_t>* bytes_ = nullptr;
  std::map<std::string, int32_t> fixed_;
  std::string error_;
};

// The codes of a node's children in order.
inline std::vector<std::string> Codes(const Node& node) {
  std::vector<std::string> codes;
  for (const Node& child : node.children) codes.push_back(child.code);
  return codes;
}

}  // namespace niff_test
