// Ownership of the attached arrays of a `TLNotationPart` (its data block and its item array):
// every entry owns its own arrays, so an entry is never copied with memcpy while its source
// keeps them. These helpers give each copy arrays of its own and free an entry's arrays.
#pragma once

#include "song/track_types.h"

// Copies every field of `source` into `target` and gives `target` its own copies of the attached
// arrays (null and 0 when the source has none, or when memory runs out). `target`'s previous
// arrays are not freed: call `NotationPartRelease` first when it held any.
void NotationPartClone(TLNotationPart& target, const TLNotationPart& source);

// Frees the attached arrays of an entry and sets them to null and 0; other fields stay.
void NotationPartRelease(TLNotationPart& part);

// A plain value: every field 0 and no attached arrays.
TLNotationPart NotationPartZero();
