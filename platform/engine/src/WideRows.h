#pragma once
// Whether the software renderer's pixel loops go eight pixels at a time with the processor's wider
// vector unit (AVX2), as they do wherever it has one. The narrower loops give the same pixels;
// switching the wide ones off lets a test on a processor that has the unit check that.
namespace eng {

bool wideRows();
// Switching on does nothing where the processor lacks the unit.
void setWideRows(bool on);

}  // namespace eng
