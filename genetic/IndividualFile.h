// Individual files: one gene per line as "%g" followed by a comma; read back
// line by line as decimal numbers (atof), at most 255 characters of each line.
#pragma once

#include <cstdio>
#include <string>

class CWeightGenome;

// The longest part of a line that is read; the rest of a longer line is skipped.
inline constexpr int kIndividualLineLength = 255;

// The value of the longest beginning of text that forms a decimal number
// (after leading white space: sign, digits with an optional point, optional
// exponent), 0.0 when there is none; the rest is ignored. As atof, except that
// hexadecimal numbers, infinities and NaNs are no numbers here.
double DecimalAtof(const char* text);
// One gene as written: "%g" and a comma, without the line end.
std::string FormatGeneLine(double gene);
// Writes every gene of genome to path, replacing the file; false when the
// file can't be created.
bool WriteIndividualFile(const std::string& path, const CWeightGenome& genome);
// Reads the next line (ended by LF or CR LF, or by the end of the file) into
// line; false at the end of the file or on a read error.
bool ReadIndividualLine(std::FILE* file, std::string& line);
// Reads genes into genome in order until all are read (true) or a line is
// missing (false); the genes read before stay stored.
bool ReadIndividualFile(const std::string& path, CWeightGenome& genome);
