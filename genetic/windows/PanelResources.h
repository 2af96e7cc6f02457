// Ids of the learning robot's dialog templates and their controls.
#pragma once

#include "DialogTemplate.h"

enum : int {
  IDD_CONTROL_PANEL = 1007,
  IDD_GENOME_MAP = 1013,

  IDC_GENERATION = 1005,
  IDC_INDIVIDUAL = 1006,
  IDC_RUN = 1007,
  IDC_AVERAGE = 1008,
  IDC_SDEV = 1009,
  IDC_MAXIMUM = 1010,
  IDC_HALF_AVERAGE = 1011,
  IDC_HALF_SDEV = 1012,
  IDC_CROSSOVER = 1014,
  IDC_CROSSOVER_MUTATION = 1015,
  IDC_MUTATION = 1016,
  IDC_RESET_ALL = 1017,
  IDC_INDIVIDUALS = 1018,
  IDC_MAX_LIFETIME = 1019,
  IDC_RUNS = 1020,
  IDC_MAX_RUNTIME = 1021,
  IDC_MUTATE_ALL = 1023,
  IDC_SHOW_INDIVIDUALS = 1024,
  IDC_APPLY = 1025,
  IDC_KILL = 1026,
  IDC_PING = 1027,
  IDC_SAVE_BEST = 1028,
  IDC_LOAD_ONE = 1029,
  IDC_LOAD_ALL = 1030,
  IDC_RESET = 1031,
};

// "Genetic Algorithm Control Panel".
const CDialogTemplate& ControlPanelTemplate();
// "Data", the genome map.
const CDialogTemplate& GenomeMapTemplate();
