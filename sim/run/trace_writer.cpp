/*
 * Sends the header and the rows as text through one zlib handle, which File owns and closes. The
 * first failed write or flush sets failed_, and from then on put and flush do nothing. Callers
 * therefore need not test every write, but have to ask ok() to learn of a failure.
 */
#include "sim/run/trace_writer.h"

#include <zlib.h>

namespace sim {

namespace {

constexpr unsigned kBufferBytes = 1u << 16;

bool compressed(const std::string& path) {
  // The name needs at least one character before the suffix: "a.gz" is compressed, a bare ".gz" is
  // not.
  return path.size() > 3 && path.compare(path.size() - 3, 3, ".gz") == 0;
}

}  // namespace

// zlib writes both forms: "T" asks for plain bytes, so one code path serves either.
struct TraceWriter::File {
  explicit File(gzFile file) : gz(file) {}
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() { gzclose(gz); }
  gzFile gz;
};

Expected<std::unique_ptr<TraceWriter>> TraceWriter::open(const std::string& path) {
  const gzFile gz = gzopen(path.c_str(), compressed(path) ? "wb6" : "wT");
  if (gz == nullptr) return Error{"cannot write the trace " + path};
  // zlib accepts a new buffer size only before the first write, so this has to precede the header.
  gzbuffer(gz, kBufferBytes);
  std::unique_ptr<TraceWriter> writer(new TraceWriter(std::make_unique<File>(gz)));
  writer->put(traceHeaderLine());
  if (!writer->ok()) return Error{"cannot write the trace " + path};
  return writer;
}

TraceWriter::TraceWriter(std::unique_ptr<File> file) : file_(std::move(file)) {}

// Defined here because File is complete only in this file, and unique_ptr needs the complete type
// to delete it.
TraceWriter::~TraceWriter() = default;

void TraceWriter::put(const std::string& text) {
  if (failed_) return;
  const int n = gzwrite(file_->gz, text.data(), static_cast<unsigned>(text.size()));
  if (n != static_cast<int>(text.size())) failed_ = true;
}

void TraceWriter::write(const TraceRow& row) {
  put(traceRowLine(row));
}

void TraceWriter::flush() {
  if (!failed_ && gzflush(file_->gz, Z_SYNC_FLUSH) != Z_OK) failed_ = true;
}

}  // namespace sim
