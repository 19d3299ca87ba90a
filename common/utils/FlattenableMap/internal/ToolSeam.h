// What the programs around the library (the `rivo-utils` tool, the fuzz
// harnesses, the benchmarks) may use of its insides, in one header: they
// include this and no other internal header, so that a change inside the
// library meets them here.
//
//  - reading: maptext::readObserved() and the ReadObserver interface, where
//    the reader cuts keys, values, payloads and elements (ReadObserver.h),
//    and where an entry's value ends (valueEndSearchStart(), BracketMatches.h);
//  - what reads and set() calls did: their records and the RecordWatch that
//    collects them (Outcome.h), and the log tag and line formats they are
//    written with (FormatTexts.h);
//  - the type table and reading a type code (TypeCodes.h);
//  - the byte scans (findFirst, findLast, matchingBracket, countByte:
//    ByteScan.h) and the number rules of payloads (NumberRules.h);
//  - writing: the text buffer and the writer's integer and float forms
//    (TextBuffer.h);
//  - what does not read back: maptext::findLoss() (RoundTripLoss.h);
//  - the value at a key path, and how a path quotes keys:
//    maptext::lookUpPath(), PathKey (KeyPathLookup.h);
//  - the names of status codes and dataspace values (CoreUtils/NameTables.h).
//
// None of it is exported by librivo_utils: a program that includes this
// header links the library's objects (rivo_utils_objects) or rivo_maptext.
#pragma once

#include "CoreUtils/NameTables.h"
#include "FlattenableMap/internal/BracketMatches.h"
#include "FlattenableMap/internal/ByteScan.h"
#include "FlattenableMap/internal/FormatTexts.h"
#include "FlattenableMap/internal/KeyPathLookup.h"
#include "FlattenableMap/internal/NumberRules.h"
#include "FlattenableMap/internal/Outcome.h"
#include "FlattenableMap/internal/ReadObserver.h"
#include "FlattenableMap/internal/RoundTripLoss.h"
#include "FlattenableMap/internal/TextBuffer.h"
#include "FlattenableMap/internal/TypeCodes.h"
