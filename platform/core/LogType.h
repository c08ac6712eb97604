#pragma once
// Kinds of log line. The numbers are part of the log's JSON output and of what log handlers
// receive, so they never change.
enum class LogType : int { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };
