// SPDX-License-Identifier: MIT
#include "listing/imprimir.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "datafile/bucket_file.h"
#include "i18n/translate.h"
#include "io/input_file.h"
#include "listing/listing_pipeline.h"
#include "listing/query_reader.h"

namespace acesso {

namespace {

// One warning line for each kind of input that the reading left unread: the
// item where it stopped, or a last number without its pair.
void warnUnread(Console& console, QueryReader::End const& end,
                char const* name) {
  if (end.stop == QueryReader::Stop::kNotANumber ||
      end.stop == QueryReader::Stop::kOutOfRange) {
    console.warn(name, end.stop_line, stopWarning(end, false));
  }
  if (end.lone_number_line != 0) {
    console.warn(name, end.lone_number_line,
                 tr("a single number at the end has no pair and is ignored"));
  }
}

// Before pairs typed at a terminal: what a typed line holds, and how the
// typing ends, where the prompts go.
void showTypingHint(Console& console) {
  console.showPending();
#ifdef _WIN32
  console.prompt(tr("Type a slot number and a bucket number on each "
                    "line, in that order (as in: 1 2); Ctrl-Z then Enter "
                    "ends.\n"));
#else
  console.prompt(tr("Type a slot number and a bucket number on each "
                    "line, in that order (as in: 1 2); Ctrl-D ends.\n"));
#endif
}

}  // namespace

bool imprimir(std::string const& data_path, std::string const& queries_path,
              Console& console, std::unique_ptr<ReadableFile> written,
              PipelineShape shape, InputFile* opened_queries,
              FileSystem& file_system) {
  char const* const queries = InputFile::messageName(queries_path.c_str());
  std::unique_ptr<BucketFile> data_file;
  // A query file of its own only where none is given: its buffer is
  // memory that the listing's blocks may need.
  std::optional<InputFile> own_queries;
  if (opened_queries == nullptr) {
    own_queries.emplace(InputFile::kDefaultBufferSize, file_system);
  }
  InputFile& query_file =
      opened_queries != nullptr ? *opened_queries : *own_queries;
  Status const data_open =
      written != nullptr
          ? openBucketFile(std::move(written), &data_file, file_system)
          : openBucketFile(data_path.c_str(), &data_file, file_system);
  bool const queries_open =
      opened_queries != nullptr ||
      query_file.open(queries_path.c_str(), InputFile::ByteOrderMark::kSkipped)
          .ok();
  if (!data_open.ok()) console.report(data_open);
  if (!queries_open) console.report(query_file.status());
  if (!data_open.ok() || !queries_open) return false;

  // Pairs typed at a terminal are answered as soon as their line is
  // entered (see ListingPhase::read); the empty line that starts the
  // listing is shown before the first is waited for.
  OutputBuffer& out = console.out();
  out.reserveSpace();
  out.append('\n');
  if (query_file.interactive()) showTypingHint(console);
  QueryReader pairs(query_file);
  QueryReader::End end;
  // An output that has failed already lists nothing, and reads nothing.
  if (out.status().ok()) {
    ListingPhase phase(
        pairs, query_file, queries, *data_file, console,
        shape.recordsPerBlock(ListingPhase::kDefaultPairsPerBlock));
    runPipeline(phase, shape);
    end = phase.end();
  }
  bool const read_error = !pairs.status().ok();
  query_file.close();
  data_file.reset();
  if (read_error) {
    console.report(query_file.status());
    return false;
  }
  // Only a listing that ran to its end tells what it left unread. One whose
  // reader has gone, as the flush shows at the latest, waits for nobody.
  if (out.status().ok()) warnUnread(console, end, queries);
  console.showPending();
  if (!console.readerGone()) console.pause(Console::Pause::kContinue);
  return true;
}

}  // namespace acesso
