' Chooses a destination folder from the document's name.
REM -- MACRO REGION BEGINS
Function Destination()
  Dim words
  words = Split(LCase(CleanTitle()), " ")
  If UBound(words) < 0 Then
    Destination = "Other"
    Exit Function
  End If
  Select Case words(0)
    Case "invoice", "rechnung", "счёт"
      Destination = "Invoices"
    Case "форма", "form"
      Destination = "Forms"
    Case Else
      If IsNumeric(words(0)) Then
        Destination = "Numbered"
      Else
        Destination = "Other"
      End If
  End Select
End Function
