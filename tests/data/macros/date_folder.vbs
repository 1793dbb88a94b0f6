' Date-based folder names: year and month, e.g. 2026-12
REM -- Macro region begins
Function DateFolder()
  DateFolder = Year(Date) & "-" & Right("0" & Month(Date), 2)
End Function

Function WeekFolder()
  WeekFolder = Year(Date) & "-W" & Right("0" & DatePart("ww", Date, vbMonday, vbFirstFourDays), 2)
End Function
