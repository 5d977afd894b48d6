/*
 * Times how long NoteHtmlWriter takes to turn a note into HTML, first with one writer kept across
 * edits, then with a new writer in each pass. Both build their note from generated HTML loaded
 * into a NoteTextDocument before timing starts.
 */
#include "Vorlune/notes/NoteDocument.h"
#include "Vorlune/notes/NoteHtmlWriter.h"
#include "Vorlune/notes/NoteTextDocument.h"

#include <QTextBlock>
#include <QTextCursor>
#include <benchmark/benchmark.h>

using namespace vorlune::app;

namespace {

// A note of `paragraphs` paragraphs of prose, or of one paragraph that long.
QString noteOf(qsizetype paragraphs, bool oneParagraph)
{
    // The trailing space keeps repeated copies apart. One copy is 75 characters, so 135 of them
    // make a single paragraph of 10,125.
    const QString words = QStringLiteral("of the quiet river that runs past an old mill where children gather stones ");
    QString html = QStringLiteral("<html><body>");
    if (oneParagraph) {
        html += QStringLiteral("<p>") + words.repeated(paragraphs) + QStringLiteral("</p>");
    } else {
        for (qsizetype i = 0; i < paragraphs; ++i)
            html += QStringLiteral("<p>Paragraph %1 ").arg(i) + words + QStringLiteral("</p>");
    }
    return html + QStringLiteral("</body></html>");
}

// The whole note written again after a letter typed at its end, as the editor keeps it
// after each change: every other paragraph was written before.
void BM_NoteWrittenAfterALetter(benchmark::State &state)
{
    NoteTextDocument document;
    NoteDocument::setHtml(document, noteOf(state.range(0), state.range(1) != 0));
    // The writer outlives the loop and writes the whole note once before it, so the passes leave
    // out that first write.
    NoteHtmlWriter writer(document);
    (void)writer.html();
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    for (auto _ : state) {
        cursor.insertText(QStringLiteral("a"));
        benchmark::DoNotOptimize(writer.html());
    }
    // Read after the loop, so it includes one letter for each pass.
    state.counters["characters"] = double(document.characterCount());
}
// The second argument picks the shape: 1 puts all the text in one paragraph, 0 makes that many
// separate ones.
BENCHMARK(BM_NoteWrittenAfterALetter)
    ->Args({1, 0})
    ->Args({135, 1})
    ->Args({100, 0})
    ->Args({1'000, 0})
    ->Args({5'000, 0})
    ->Args({10'000, 0})
    ->Args({60'000, 0})
    ->Unit(benchmark::kMicrosecond);

} // namespace

namespace {
void BM_NoteWrittenFirst(benchmark::State &state)
{
    NoteTextDocument document;
    NoteDocument::setHtml(document, noteOf(state.range(0), false));
    for (auto _ : state) {
        NoteHtmlWriter writer(document);
        benchmark::DoNotOptimize(writer.html());
        state.PauseTiming();
        // Setting null deletes the data attached to each block, so the next writer finds nothing
        // left from this pass; the pause keeps this walk out of the figure.
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
            block.setUserData(nullptr);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_NoteWrittenFirst)->Arg(0)->Arg(1)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
}
