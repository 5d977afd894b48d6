#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace vorlune {

// Icon suggestions from what the user types: keywords lead to the names of
// built-in symbol images.
namespace SymbolSearch {

// Keyword to its symbols, in the order they are offered.
const QHash<QString, QStringList> &keywordTable();
// The 30 suggestions for an empty search.
const QStringList &defaultSymbols();
// The number of distinct symbol names in the table.
qsizetype symbolCount();

// The exact keyword's symbols, then those of keywords that extend the query,
// of the query's single words, of keywords that contain it elsewhere, and
// symbols whose own name contains it; no repeats, at most `limit`. An empty
// query gives all 30 suggestions whatever the limit.
QStringList search(QStringView query, qsizetype limit);

} // namespace SymbolSearch

} // namespace vorlune
