' Title cleaner for the PDF printer
' Turns the title an application prints under into a tidy file name:
' drops the program name before " - ", the file extension and doubled blanks.
' Everything above the marker line is a header and not loaded as code.

REM -- MACRO REGION BEGINS
Option Explicit

Function CleanTitle()
  Dim title, re
  title = context("DocumentTitle")
  Set re = New RegExp
  re.IgnoreCase = True
  ' "Editor - report.docx" -> "report.docx"
  re.Pattern = "^[^-]+ - "
  title = re.Replace(title, "")
  ' drop a known extension at the end
  re.Pattern = "\.(docx?|odt|txt|xlsx?|pdf)$"
  title = re.Replace(title, "")
  ' underscores and runs of blanks become one blank
  re.Global = True
  re.Pattern = "[_\s]+"
  title = Trim(re.Replace(title, " "))
  If Len(title) = 0 Then title = "Untitled"
  CleanTitle = title
End Function
