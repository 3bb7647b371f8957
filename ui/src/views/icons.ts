// The icons of the interface, named after their subject so that a view says what it shows.
export {
  ArrowLeft as ArrowLeftIcon,
  ArrowLeftRight as SwapIcon,
  ArrowUpRight as ArrowUpRightIcon,
  CircleExclamationPoint as AlertIcon,
  Cpu as ProcessorChipIcon,
  Download as DownloadIcon,
  Eraser as EraserIcon,
  FlaskConical as FlaskIcon,
  FolderOpen as FolderOpenIcon,
  Info as InfoIcon,
  LoaderCircle as LoaderIcon,
  ScanLine as ScanLineIcon,
  ShieldCheck as ShieldCheckIcon,
  TriangleExclamationPoint as WarningIcon,
  X as CloseIcon,
} from 'lucide-react';
