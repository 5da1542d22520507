#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo {

// Keeps the digits of a real-valued box and writes both "." and "," as the decimal separator;
// every other character is dropped.
[[nodiscard]] std::string CleanRealText(std::string_view text, char decimalSeparator);

// The texts of the divider calculator's five input boxes, already cleaned.
struct DividerInputs {
    std::string vin;
    std::string r1;
    std::string r2;
    std::string vref;
    std::string max;
    bool shiftBy8 = false;
};

// The texts as the calculator keeps them after cleaning its boxes: the four real-valued ones by
// CleanRealText, the full-scale code to its decimal digits.
[[nodiscard]] DividerInputs CleanDividerInputs(const DividerInputs& typed, char decimalSeparator);
// The calculator computes only when no box is empty after cleaning; otherwise its outputs stay
// cleared, without a message.
[[nodiscard]] bool DividerInputsComplete(const DividerInputs& cleaned);

// What the calculator shows; an output not reached (because of an error) stays empty.
struct DividerOutputs {
    std::string vout;
    std::string code;
    std::string ratio;
};

// Vout = Vin * R2 / (R1 + R2), the converter code of Vout against Vref and the full-scale code
// (or "Over"), and "k = (R1 + R2) / R2", in 80-bit extended arithmetic in exactly this order.
// `outputs` holds what was computed before an error (ConversionError or FloatError) is thrown.
void ComputeDivider(const DividerInputs& inputs, char decimalSeparator, DividerOutputs& outputs);

// The texts the regression generator reads: its four range boxes and four divider boxes.
struct RegressionInputs {
    std::string parMin;
    std::string parMax;
    std::string resMin;
    std::string resMax;
    std::string vin;
    std::string r1;
    std::string vref;
    std::string max;
};

// The coefficients of y = a + b x + c x^2 as the pane's lines round them.
struct RegressionCoefficients {
    double a = 0;
    double b = 0;
    double c = 0;
};

// The values behind the regression's lines, each set as its line is added: the five points of
// the parameter and resistance spans, the converter code of each resistance, and the
// coefficients. One the run did not reach stays empty.
struct RegressionValues {
    std::optional<std::array<std::int64_t, 5>> parameters;
    std::optional<std::array<std::int64_t, 5>> resistances;
    std::optional<std::array<std::int64_t, 5>> adcCodes;
    std::optional<RegressionCoefficients> coefficients;
};

// The lines added to the results pane, in order; `formula` then also replaces line 1. On an error
// (thrown) `lines` holds the lines added before it and `formula` stays empty.
struct RegressionOutput {
    std::vector<std::string> lines;
    std::string formula;
    RegressionValues values = {};
};

// A quadratic calibration formula for a resistive sensor read through the divider: five points
// of the parameter and resistance ranges, the converter code of each resistance, and the
// least-squares fit of the parameter on the code.
void GenerateRegression(const RegressionInputs& inputs, char decimalSeparator,
                        RegressionOutput& output);
// The lines the results pane ends with: the lines added, with the formula replacing line 1 once
// the run is complete.
[[nodiscard]] std::vector<std::string> RegressionPaneLines(const RegressionOutput& output);

} // namespace kelvo
