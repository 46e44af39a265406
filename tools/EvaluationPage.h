#pragma once
// The evaluation as a page to look at in a web browser: the accuracy, each
// label's entries named right, the confusion of labels with each cell shaded
// by its share of the row, and every entry named wrongly beside the entry it
// was named as and the first entry of its own label, with the corners the
// method read of them and their features drawn as a plot.
//
// The page is UTF-8 and says so, whatever the code page: labels and paths are
// turned into UTF-8 and escaped. Its texts speak the language of the tools'
// translation, and its lang says which. It refers to the pictures by paths
// relative to its own folder, every byte beyond plain ASCII written as %XX so
// that the browser asks for the file's own bytes; the corners and plots are
// inside it. It needs no network and no script.
#include <string>

#include "tools/Evaluation.h"
#include "tools/TrainingSet.h"

namespace tools {

// A picture file as a URL relative to the folder the page is saved in.
std::string PictureReference(const std::string& pictureFile, const std::string& pageFile);

std::string EvaluationPage(const TTrainingSet& set, const TEvaluation& evaluation, const std::string& dataFile,
                           const std::string& pageFile);

// The colours of a shaded cell.
struct TColour {
  int Red, Green, Blue;
  bool operator==(const TColour&) const = default;
};
enum class TRamp { Right, Wrong };  // the diagonal, entries named right; the cells off it
struct TCellColours {
  TColour Background, Text;
};
// The colour at `share` (0 to 1) of the way from white to the ramp's full
// colour, with black or white text, whichever stands out more.
TCellColours Shade(TRamp ramp, double share);
// WCAG 2.1's contrast ratio, from 1 to 21.
double ContrastRatio(TColour a, TColour b);

}  // namespace tools
