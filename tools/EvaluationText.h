#pragma once
// The evaluation as plain text for a terminal: the accuracy, each label's
// entries named right, and the confusion table, columns lined up by the
// width the characters take on the screen.
#include <string>
#include <vector>

#include "tools/Evaluation.h"
#include "tools/TrainingSet.h"

namespace tools {

// "23 of 24 entries named right (95.8%)"
std::string AccuracyText(const TEvaluation& evaluation);

std::string EvaluationText(const TTrainingSet& set, const TEvaluation& evaluation);

}  // namespace tools
