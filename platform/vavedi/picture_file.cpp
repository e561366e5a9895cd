/*
 * Turns a buffer of opaque pixels into a BMP, JPEG or PNG file and writes it to a newly created
 * file. WritePictureFile checks the buffer, creates the file and runs the chosen encoder. It then
 * flushes and syncs the data, closes the file and syncs its name; on any failure it removes the
 * file and keeps errno. WritePictureFileOffThread runs the same work on a detached thread and
 * shares a SnapshotJob with it. When the caller stops waiting, it marks the job unwanted, and the
 * worker then removes the file it wrote.
 */
#include "platform/vavedi/picture_file.h"

// clang-format off: jpeglib.h needs the standard C declarations before it.
#include <jpeglib.h>
#include <cstdio>
// clang-format on

#include <cairo.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csetjmp>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/sim/callback_thread.h"
#include "platform/sys/new_file.h"

namespace vavedi_standin {
namespace {

// On libjpeg's 0 to 100 scale.
constexpr int kJpegQuality = 90;
// A 14-byte file header plus a 40-byte info header, so the pixel data starts at offset 54.
constexpr std::uint32_t kBmpHeaderSize = 14 + 40;
// 96 / 0.0254 = 3779.5, rounded.
constexpr std::int32_t kPixelsPerMetre = 3780;  // 96 dpi

// Row y as packed R, G, B bytes.
void RgbRow(const kyplat::Pixels& pixels, int y, std::vector<unsigned char>& row) {
  row.resize(static_cast<std::size_t>(pixels.width) * 3);
  for (int x = 0; x < pixels.width; ++x) {
    const std::uint32_t p = pixels.At(x, y);
    // Each pixel is 0x00RRGGBB: 0x00FF8000 gives the bytes FF 80 00.
    row[static_cast<std::size_t>(x) * 3] = static_cast<unsigned char>(p >> 16);
    row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<unsigned char>(p >> 8);
    row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<unsigned char>(p);
  }
}

// Little-endian, as BMP fields are: 0x0036 goes out as 36 00.
void PutLe16(std::vector<unsigned char>& out, std::uint16_t v) {
  out.push_back(static_cast<unsigned char>(v));
  out.push_back(static_cast<unsigned char>(v >> 8));
}

void PutLe32(std::vector<unsigned char>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

bool WriteBmp(const kyplat::Pixels& pixels, std::FILE* file) {
  // Rows bottom-up, B, G, R, each padded to a multiple of four bytes.
  const std::uint32_t rowSize = (static_cast<std::uint32_t>(pixels.width) * 3 + 3) & ~3u;
  const std::uint64_t imageSize =
      std::uint64_t{rowSize} * static_cast<std::uint32_t>(pixels.height);
  // The file-size field is 32 bits wide; a picture that would not fit is refused before anything
  // is written.
  if (imageSize + kBmpHeaderSize > UINT32_MAX) return false;
  std::vector<unsigned char> header;
  header.push_back('B');
  header.push_back('M');
  PutLe32(header, static_cast<std::uint32_t>(imageSize + kBmpHeaderSize));
  PutLe32(header, 0);  // reserved
  PutLe32(header, kBmpHeaderSize);
  PutLe32(header, 40);  // BITMAPINFOHEADER
  PutLe32(header, static_cast<std::uint32_t>(pixels.width));
  PutLe32(header, static_cast<std::uint32_t>(pixels.height));  // positive: bottom-up
  PutLe16(header, 1);                                          // planes
  PutLe16(header, 24);                                         // bits per pixel
  PutLe32(header, 0);                                          // BI_RGB
  PutLe32(header, static_cast<std::uint32_t>(imageSize));
  PutLe32(header, kPixelsPerMetre);
  PutLe32(header, kPixelsPerMetre);
  PutLe32(header, 0);  // colours used
  PutLe32(header, 0);  // important colours
  if (std::fwrite(header.data(), 1, header.size(), file) != header.size()) return false;
  // Zero-filled once; each row overwrites only its first width*3 bytes, so the padding stays zero.
  std::vector<unsigned char> row(rowSize, 0);
  for (int y = pixels.height - 1; y >= 0; --y) {
    for (int x = 0; x < pixels.width; ++x) {
      const std::uint32_t p = pixels.At(x, y);
      // B, G, R: the reverse of RgbRow's order.
      row[static_cast<std::size_t>(x) * 3] = static_cast<unsigned char>(p);
      row[static_cast<std::size_t>(x) * 3 + 1] = static_cast<unsigned char>(p >> 8);
      row[static_cast<std::size_t>(x) * 3 + 2] = static_cast<unsigned char>(p >> 16);
    }
    if (std::fwrite(row.data(), 1, row.size(), file) != row.size()) return false;
  }
  return true;
}

// libjpeg ends the process on an error unless its error handler leaves the
// library another way: it jumps back into WriteJpeg.
struct JpegError {
  // The first member, so the err pointer libjpeg hands back can be cast to the whole JpegError in
  // OnJpegError.
  jpeg_error_mgr manager;
  std::jmp_buf back;
};

[[noreturn]] void OnJpegError(j_common_ptr info) {
  // Returns to the setjmp in WriteJpeg with the value 1; objects of frames in between are not
  // destroyed.
  std::longjmp(reinterpret_cast<JpegError*>(info->err)->back, 1);
}

bool WriteJpeg(const kyplat::Pixels& pixels, std::FILE* file) {
  jpeg_compress_struct jpeg{};
  JpegError error{};
  std::vector<unsigned char> row;  // made before the jump point, freed after it
  row.reserve(static_cast<std::size_t>(pixels.width) * 3);
  jpeg.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = OnJpegError;
  // 0 on the first pass; nonzero after an error jumped back. Destroying frees libjpeg's state, and
  // the file is left for WritePictureFile to remove.
  if (setjmp(error.back)) {
    jpeg_destroy_compress(&jpeg);
    return false;
  }
  jpeg_create_compress(&jpeg);
  jpeg_stdio_dest(&jpeg, file);
  jpeg.image_width = static_cast<JDIMENSION>(pixels.width);
  jpeg.image_height = static_cast<JDIMENSION>(pixels.height);
  jpeg.input_components = 3;
  jpeg.in_color_space = JCS_RGB;
  jpeg_set_defaults(&jpeg);
  jpeg_set_quality(&jpeg, kJpegQuality, TRUE);
  jpeg_start_compress(&jpeg, TRUE);
  // next_scanline is advanced by jpeg_write_scanlines, one row per call.
  while (jpeg.next_scanline < jpeg.image_height) {
    RgbRow(pixels, static_cast<int>(jpeg.next_scanline), row);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&jpeg, rows, 1);
  }
  // Writes the remaining data and the end marker; an error here also jumps back.
  jpeg_finish_compress(&jpeg);
  jpeg_destroy_compress(&jpeg);
  return true;
}

// cairo's write callback: a short write reports CAIRO_STATUS_WRITE_ERROR, which fails the PNG
// write.
cairo_status_t WriteChunk(void* closure, const unsigned char* data, unsigned int length) {
  return std::fwrite(data, 1, length, static_cast<std::FILE*>(closure)) == length
             ? CAIRO_STATUS_SUCCESS
             : CAIRO_STATUS_WRITE_ERROR;
}

bool WritePng(const kyplat::Pixels& pixels, std::FILE* file) {
  // The pixels are opaque: written as RGB, without an alpha channel. cairo
  // only reads them here.
  auto* data = reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(pixels.argb.data()));
  cairo_surface_t* image = cairo_image_surface_create_for_data(
      data, CAIRO_FORMAT_RGB24, pixels.width, pixels.height, pixels.width * 4);
  // A failed create yields a surface in an error state; the status check skips writing it, and
  // destroying it is still needed.
  const bool ok =
      cairo_surface_status(image) == CAIRO_STATUS_SUCCESS &&
      cairo_surface_write_to_png_stream(image, WriteChunk, file) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(image);
  return ok;
}

}  // namespace

std::optional<PictureFormat> PictureFormatOf(const std::string& path) {
  const std::size_t dot = path.find_last_of('.');
  const std::size_t slash = path.find_last_of("/\\");
  // The dot must come after the last separator: "C:\\a.b\\file" has none of its own. "name." gives
  // an empty extension and so no format.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::nullopt;
  std::string extension = path.substr(dot + 1);
  // Lower case first, so ".JPG" and ".Png" match.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == "bmp") return PictureFormat::kBmp;
  if (extension == "jpg" || extension == "jpeg") return PictureFormat::kJpeg;
  if (extension == "png") return PictureFormat::kPng;
  return std::nullopt;
}

bool WritePictureFile(const kyplat::Pixels& pixels, std::u16string_view windowsPath,
                      PictureFormat format, kyplat::NewFile* made) {
  // 640x480 needs exactly 307200 entries. The check comes before any file exists, so a refusal
  // leaves nothing to remove.
  if (pixels.width <= 0 || pixels.height <= 0 ||
      pixels.argb.size() !=
          static_cast<std::size_t>(pixels.width) * static_cast<std::size_t>(pixels.height)) {
    return false;
  }
  kyplat::NewFile created = kyplat::CreateNewFile(windowsPath);
  std::FILE* file = created.ReleaseAsStream();
  // No stream: the file was not created, so there is nothing to remove.
  if (!file) return false;
  // Cleared so that any reason left after the write comes from this write.
  errno = 0;
  bool ok = false;
  switch (format) {
    case PictureFormat::kBmp:
      ok = WriteBmp(pixels, file);
      break;
    case PictureFormat::kJpeg:
      ok = WriteJpeg(pixels, file);
      break;
    case PictureFormat::kPng:
      ok = WritePng(pixels, file);
      break;
  }
  // On the disk before it is said whole.
  if (ok && std::fflush(file) == 0) {
    const int why = kyplat::SyncData(::fileno(file));
    ok = why == 0;
    if (!ok) errno = why;
  } else {
    ok = false;
  }
  // fclose runs first in the expression, so the stream is closed even after a failure, and a
  // failed close fails the result too.
  ok = std::fclose(file) == 0 && ok;
  if (ok) {
    // The name is synced only once the data is whole and closed.
    created.SyncName();
    if (made) *made = std::move(created);
    return true;
  }
  // The system's reason outlives the removal, for the caller to tell.
  const int error = errno;
  // The removal may change errno, so the reason is saved around it.
  created.Remove();
  errno = error;
  return false;
}

namespace {

std::atomic<unsigned> g_snapshotWaitMs{kDefaultSnapshotWaitMs};

// One snapshot handed to its writer; the caller may give up on it.
struct SnapshotJob {
  std::mutex mu;
  std::condition_variable changed;
  bool done = false;
  bool wanted = true;
  bool written = false;
  int error = 0;
};

}  // namespace

// 0 falls back to the default of 5000 ms.
void SetSnapshotWait(unsigned ms) { g_snapshotWaitMs = ms == 0 ? kDefaultSnapshotWaitMs : ms; }

bool WritePictureFileOffThread(kyplat::Pixels pixels, std::u16string windowsPath,
                               PictureFormat format) {
  auto job = std::make_shared<SnapshotJob>();
  const bool started = kysim::CallbackThread::StartDetached(
      [job, pixels = std::move(pixels), path = std::move(windowsPath), format] {
        kyplat::NewFile made;
        errno = 0;
        const bool written = WritePictureFile(pixels, path, format, &made);
        // Read at once, on the worker's own thread, before anything else can change errno.
        const int error = written ? 0 : errno;
        {
          std::lock_guard lock(job->mu);
          // Decided under the job's lock: either the caller still waits and gets the result, or it
          // has given up and the worker cleans up. Never both.
          if (job->wanted) {
            job->done = true;
            job->written = written;
            job->error = error;
            job->changed.notify_all();
            return;
          }
        }
        // Its caller gave up and answered that it failed.
        if (written) made.Remove();
      });
  if (!started) {
    // No thread could be started; nothing was written.
    errno = EAGAIN;
    return false;
  }
  std::unique_lock lock(job->mu);
  // The predicate guards against spurious wakeups; the wait gives false only when done is still
  // unset at the timeout.
  if (!job->changed.wait_for(lock, std::chrono::milliseconds(g_snapshotWaitMs.load()),
                             [&] { return job->done; })) {
    // Cleared under the lock the worker checks, so a worker that finishes after this removes its
    // file.
    job->wanted = false;
    errno = ETIMEDOUT;
    return false;
  }
  // errno is set here, on the caller's thread, from the worker's saved reason.
  errno = job->error;
  return job->written;
}

}  // namespace vavedi_standin
