// The survival monitor's template: "Khepera Surviving", 110 static texts, of
// which 79 are value fields refreshed at every tick.
#pragma once

#include "DialogTemplate.h"

inline constexpr int IDD_SURVIVAL_MONITOR = 16000;

// Value fields.
inline constexpr int IDC_INPUT_1 = 16004;     // inputs 1 .. 8: 16004 .. 16011
inline constexpr int IDC_OUTPUT_1 = 16014;    // outputs 1, 2: 16014, 16015
inline constexpr int IDC_WEIGHT_1_1 = 16016;  // weight (1, 1)
inline constexpr int IDC_WEIGHT_2_1 = 16024;  // weights (2 .. 8, 1): 16024 .. 16030
inline constexpr int IDC_WEIGHT_1_2 = 16031;  // weights (1 .. 8, 2): 16031 .. 16038
inline constexpr int IDC_WEIGHT_9_1 = 16039;  // weights (9, 1), (10, 1): 16039, 16040
inline constexpr int IDC_WEIGHT_9_2 = 16041;  // weights (9, 2), (10, 2): 16041, 16042
inline constexpr int IDC_BEE_LINE = 16017;
inline constexpr int IDC_LIFETIME = 16018;
inline constexpr int IDC_WAY = 16019;
inline constexpr int IDC_FITNESS = 16020;
inline constexpr int IDC_POSITION_X = 16021;
inline constexpr int IDC_POSITION_Y = 16062;
inline constexpr int IDC_POSITION_Z = 16063;
inline constexpr int IDC_INDIVIDUAL = 16022;
inline constexpr int IDC_GENERATION = 16084;
inline constexpr int IDC_RANK_1 = 16064;  // ranks of individuals 1 .. 20: 16064 .. 16083

// The field of the fitness of individual n (1 .. 20): 16023, then 16043 .. 16061.
constexpr int FitnessFieldId(int n) { return n == 1 ? 16023 : 16043 + (n - 2); }
// The field of weight (i, j), i 1 .. 10, j 1 .. 2.
constexpr int WeightFieldId(int i, int j) {
  if (i >= 9) return (j == 1 ? IDC_WEIGHT_9_1 : IDC_WEIGHT_9_2) + (i - 9);
  if (j == 2) return IDC_WEIGHT_1_2 + (i - 1);
  return i == 1 ? IDC_WEIGHT_1_1 : IDC_WEIGHT_2_1 + (i - 2);
}

const CDialogTemplate& SurvivalMonitorTemplate();
