#pragma once
// The converter: one RGBA image and its options in, one SVG document (or a failure) out.

#include <optional>
#include <string>
#include <variant>

#include "converter/options.hpp"
#include "huemesh/image/color_image.hpp"
#include "svg/svg_file.hpp"

namespace lineweave {

// A failure that is a result, not an exception: a picture the file pipeline cannot read or a
// key colour that cannot be found. Both the converter and the file pipeline report it in this
// one form; the message is the one the caller reports.
struct ConvertFailure {
  std::string message;

  friend bool operator==(const ConvertFailure&, const ConvertFailure&) = default;
};

// Runs the black-and-white or the colour pipeline; the image is taken over.
// Fails with "unable to find unused color in image to use as key" when keying finds no colour.
std::variant<SvgFile, ConvertFailure> convert(huemesh::ColorImage image,
                                              const ConvertOptions& options);

// The file pipeline: decodes input_path (format from its extension), converts it and writes the
// document to output_path once the whole document text exists: into a new file beside the
// output (beside the target of a symbolic link), flushed to the disk and then renamed over it,
// so that a call that fails (a failed conversion, a fatal error while the text is made, a
// refused write) leaves an existing file untouched and no new file behind. A replaced file keeps
// its owner, group and permission bits. Written in place as before: a FIFO or a device, a
// regular file whose folder refuses new files (not for want of room: a disk that takes no more
// files fails as a full one), whose owner and group the replacement could not keep or that is
// mounted on its own, and a file reached through /proc (/dev/stdout); only there a refused
// write leaves part of the document. Symbolic links are followed, and files
// and FIFOs written to, as the system's protected_symlinks, protected_regular and
// protected_fifos rules allow, whatever the machine's setting: in a sticky folder anyone may
// write in, only those of the caller or of the folder's owner. Returns the failure, if any: "No
// image file found at specified input path", "Cannot create output file." (an entry those rules
// refuse included), or the failure of convert.
// Fatal: "failed to write file." when a write into the output file, its flush or its close is
// refused.
std::optional<ConvertFailure> convert_image_to_svg(const std::string& input_path,
                                                   const std::string& output_path,
                                                   const ConvertOptions& options);

}  // namespace lineweave
