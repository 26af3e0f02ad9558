// Comparisons of 16-bit and narrow strings.
//
// The application compares under the root collation of ICU, so the order is the same on every
// machine whatever its locale: the case-insensitive forms at secondary strength (case and width
// differences ignored), the case-sensitive form at secondary strength with the case level on, so
// that case counts but width does not (a full-width letter matches its ordinary form); both with
// canonical normalisation (composed and decomposed forms are equivalent) and punctuation
// significant.
// Collators are made once per thread and kept.
//
// The worker compares unit values: the case-insensitive forms lower-case each unit first.
#include <unicode/uchar.h>
#include <unicode/ucol.h>

#include <algorithm>
#include <memory>
#include <string>

#include "platform/program_flavour.h"
#include "platform/text/text.h"
#include "platform/text/wide_format.h"

namespace {

struct CollatorCloser {
  void operator()(UCollator* collator) const { ucol_close(collator); }
};
using CollatorPtr = std::unique_ptr<UCollator, CollatorCloser>;

CollatorPtr MakeCollator(UColAttributeValue caseLevel) {
  UErrorCode status = U_ZERO_ERROR;
  CollatorPtr collator(ucol_open("", &status));
  if (U_FAILURE(status) || !collator) {
    return nullptr;
  }
  ucol_setAttribute(collator.get(), UCOL_STRENGTH, UCOL_SECONDARY, &status);
  ucol_setAttribute(collator.get(), UCOL_CASE_LEVEL, caseLevel, &status);
  ucol_setAttribute(collator.get(), UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
  ucol_setAttribute(collator.get(), UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, &status);
  return collator;
}

UCollator* CaseInsensitiveCollator() {
  thread_local CollatorPtr collator = MakeCollator(UCOL_OFF);
  return collator.get();
}

UCollator* CaseSensitiveCollator() {
  thread_local CollatorPtr collator = MakeCollator(UCOL_ON);
  return collator.get();
}

std::size_t Prefix(const TCHAR* text, std::size_t n) {
  std::size_t length = 0;
  while (length < n && text != nullptr && text[length] != 0) {
    ++length;
  }
  return length;
}

const UChar* AsUChar(const TCHAR* text) {
  static const UChar kEmpty[1] = {0};
  return text != nullptr ? reinterpret_cast<const UChar*>(text) : kEmpty;
}

int UnitOrder(const TCHAR* a, std::size_t lengthA, const TCHAR* b, std::size_t lengthB, bool foldCase) {
  const std::size_t common = std::min(lengthA, lengthB);
  for (std::size_t i = 0; i < common; ++i) {
    UChar32 unitA = a[i];
    UChar32 unitB = b[i];
    if (foldCase) {
      unitA = u_tolower(unitA);
      unitB = u_tolower(unitB);
    }
    if (unitA != unitB) {
      return unitA < unitB ? -1 : 1;
    }
  }
  if (lengthA == lengthB) {
    return 0;
  }
  return lengthA < lengthB ? -1 : 1;
}

int Order(const TCHAR* a, std::size_t lengthA, const TCHAR* b, std::size_t lengthB, bool caseSensitive) {
  if (melo::IsWorkerProgram()) {
    return UnitOrder(a, lengthA, b, lengthB, !caseSensitive);
  }
  UCollator* collator = caseSensitive ? CaseSensitiveCollator() : CaseInsensitiveCollator();
  if (collator == nullptr) {
    return UnitOrder(a, lengthA, b, lengthB, !caseSensitive);
  }
  const UCollationResult result = ucol_strcoll(collator, AsUChar(a), static_cast<int32_t>(lengthA),
                                               AsUChar(b), static_cast<int32_t>(lengthB));
  return result == UCOL_LESS ? -1 : (result == UCOL_GREATER ? 1 : 0);
}

}  // namespace

int Str_ICompare(const TCHAR* a, const TCHAR* b) { return Order(a, Str_Length(a), b, Str_Length(b), false); }

int Str_ICompareN(const TCHAR* a, const TCHAR* b, unsigned n) {
  return Order(a, Prefix(a, n), b, Prefix(b, n), false);
}

int Str_CompareN(const TCHAR* a, const TCHAR* b, int n) {
  const std::size_t units = n > 0 ? static_cast<std::size_t>(n) : 0;
  return Order(a, Prefix(a, units), b, Prefix(b, units), true);
}

int Str_ICompareNarrow(const char* a, const char* b) {
  const std::u16string first = Str_ToWide(a);
  return Str_ICompare(first.c_str(), Str_ToWide(b));
}

int Str_ICompareNarrowN(const char* a, const char* b, int n) {
  const std::size_t bytes = n > 0 ? static_cast<std::size_t>(n) : 0;
  const std::string cutA = a != nullptr ? std::string(a).substr(0, bytes) : std::string();
  const std::string cutB = b != nullptr ? std::string(b).substr(0, bytes) : std::string();
  const std::u16string first = Str_ToWide(cutA.c_str());
  const TCHAR* second = Str_ToWide(cutB.c_str());
  return Order(first.c_str(), Prefix(first.c_str(), bytes), second, Prefix(second, bytes), false);
}
