// SPDX-License-Identifier: MIT
#include "frontends/cli/picture.h"

#include <memory>

#include "frontends/cli/files.h"

namespace chorvox::cli {

// Finishes the picture before the text, so that a picture whose Finish throws leaves the text
// output unfinished; an empty picture path leaves only the text to write.
void WriteTextAndPicture(const std::string& output, const std::string& text,
                         const std::string& picture, const std::string& bytes) {
  std::unique_ptr<OutputFile> pictureFile;
  if (!picture.empty()) pictureFile = std::make_unique<OutputFile>(picture);
  OutputFile out(output);
  if (pictureFile) pictureFile->Write(bytes);
  out.Write(text);
  if (pictureFile) pictureFile->Finish();
  out.Finish();
}

}  // namespace chorvox::cli
