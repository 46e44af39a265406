#pragma once
// The evaluation as a page to look at in a web browser: the accuracy, the
// confusion table with each cell shaded by its share of the row, and every
// entry named wrongly beside the entry it was named as.
//
// The page is UTF-8 and says so, whatever the code page: labels and paths are
// turned into UTF-8 and escaped. It refers to the pictures by paths relative
// to its own folder, every byte beyond plain ASCII written as %XX so that the
// browser asks for the file's own bytes. It needs no network and no script.
#include <string>

#include "tools/Evaluation.h"
#include "tools/TrainingSet.h"

namespace tools {

// A picture file as a URL relative to the folder the page is saved in.
std::string PictureReference(const std::string& pictureFile, const std::string& pageFile);

std::string EvaluationPage(const TTrainingSet& set, const TEvaluation& evaluation, const std::string& dataFile,
                           const std::string& pageFile);

}  // namespace tools
