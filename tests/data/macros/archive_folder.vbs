' Archive folder names: the year and the customer a document's title names, such as
' "invoice 2026-12 ACME" -> "2026_ACME"; titles without them go to this year's "Unsorted".
' Needs CleanTitle() of title_cleaner.vbs.
REM -- MACRO REGION BEGINS
Class TitleInfo
  Private year_, customer_

  Private Sub Class_Initialize()
    year_ = CStr(Year(Date))
    customer_ = "Unsorted"
  End Sub

  ' Reads the year and month, then the customer's name after them.
  Public Sub Parse(title)
    Dim found
    With New RegExp
      .IgnoreCase = True
      .Pattern = "(\d{4})-\d{2}\s+([a-z][\w&]*)"
      Set found = .Execute(title)
    End With
    If found.Count = 0 Then Exit Sub
    year_ = found(0).SubMatches(0)
    customer_ = UCase(found(0).SubMatches(1))
  End Sub

  Public Property Get Customer()
    Customer = customer_
  End Property

  Public Default Property Get Folder()
    Folder = year_ & "_" & customer_
  End Property
End Class

Function ArchiveFolder()
  Dim info
  Set info = New TitleInfo
  info.Parse CleanTitle()
  ArchiveFolder = info
End Function
